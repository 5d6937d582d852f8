#include "app/core/annotation/document/annotation_document.h"

#include <algorithm>

#include "app/core/annotation/freehand_stroke_geometry.h"

namespace app {

AnnotationDocument::AnnotationDocument(MarkHistory history, std::optional<QString> selectedId)
    : history_(std::move(history)), selectedId_(std::move(selectedId)) {}

void AnnotationDocument::add(Mark mark) {
  MarkHistory::Marks next = history_.shared();
  selectedId_ = mark.id;
  next.append(std::make_shared<const Mark>(std::move(mark)));
  history_.change(std::move(next));
}

bool AnnotationDocument::change(const QString& id, const MarkChanges& changes) {
  MarkHistory::Marks next = history_.shared();
  const auto it = std::find_if(next.begin(), next.end(), [&](const MarkHistory::SharedMark& m) { return m->id == id; });
  if (it == next.end()) return false;
  Mark changed = (*it)->copyWith(changes);
  if (changed == **it) return false;
  *it = std::make_shared<const Mark>(std::move(changed));
  history_.change(std::move(next));
  return true;
}

bool AnnotationDocument::place(const QString& id, const QRectF& rect) {
  const Mark* mark = find(id);
  if (!mark) return false;
  MarkChanges changes{.rect = rect};
  if (!mark->strokePoints.isEmpty()) changes.strokePoints = FreehandStrokeGeometry::transform(mark->strokePoints, mark->rect, rect);
  return change(id, changes);
}

bool AnnotationDocument::remove(const QString& id) {
  MarkHistory::Marks next = history_.shared();
  if (next.removeIf([&](const MarkHistory::SharedMark& m) { return m->id == id; }) == 0) return false;
  history_.change(std::move(next));
  if (selectedId_ == id) selectedId_.reset();
  return true;
}

bool AnnotationDocument::clear() {
  if (history_.shared().isEmpty()) return false;
  history_.change({});
  selectedId_.reset();
  return true;
}

bool AnnotationDocument::replace(const QList<Mark>& marks) {
  const MarkHistory::Marks& present = history_.shared();
  MarkHistory::Marks next;
  next.reserve(marks.size());
  bool changed = marks.size() != present.size();
  for (qsizetype i = 0; i < marks.size(); ++i) {
    if (i < present.size() && *present[i] == marks[i]) {
      next.append(present[i]);
    } else {
      next.append(std::make_shared<const Mark>(marks[i]));
      changed = true;
    }
  }
  if (!changed) return false;
  history_.change(std::move(next));
  if (selectedId_ && !find(*selectedId_)) selectedId_.reset();
  return true;
}

bool AnnotationDocument::step(bool back) {
  if (!(back ? history_.undo() : history_.redo())) return false;
  if (selectedId_ && !find(*selectedId_)) selectedId_.reset();
  return true;
}

}  // namespace app
