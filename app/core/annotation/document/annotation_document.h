#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/mark_history.h"

namespace app {

// The marks of one capture or one editor session, the selected one and their one history: every
// edit is one undo step under the rule of MarkHistory (shared immutable marks, at most kLimit steps
// each way). Selecting is no step. A plain value: copies share the marks.
class AnnotationDocument {
 public:
  AnnotationDocument() = default;
  // A document read back from a stored session.
  AnnotationDocument(MarkHistory history, std::optional<QString> selectedId);

  const QList<Mark>& marks() const { return history_.marks(); }
  const MarkHistory& history() const { return history_; }
  const Mark* find(const QString& id) const { return history_.find(id); }
  const std::optional<QString>& selectedId() const { return selectedId_; }
  // The selected mark; none when nothing or no existing mark is selected.
  const Mark* selected() const { return selectedId_ ? find(*selectedId_) : nullptr; }

  void select(std::optional<QString> id) { selectedId_ = std::move(id); }
  // Appends the mark and selects it.
  void add(Mark mark);
  // False when there is no such mark, or the changes change nothing.
  bool change(const QString& id, const MarkChanges& changes);
  // The mark's rectangle; a freehand stroke is carried along into it.
  bool place(const QString& id, const QRectF& rect);
  bool remove(const QString& id);
  bool clear();
  // The whole list as one step (a renumbering, say); marks equal to the present ones stay shared.
  bool replace(const QList<Mark>& marks);
  // A step back or forward; the selection goes with a mark that the step takes away.
  bool undo() { return step(true); }
  bool redo() { return step(false); }

 private:
  bool step(bool back);

  MarkHistory history_;
  std::optional<QString> selectedId_;
};

}  // namespace app
