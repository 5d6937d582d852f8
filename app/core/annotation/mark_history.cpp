#include "app/core/annotation/mark_history.h"

namespace app {

const Mark* MarkHistory::find(const QString& id) const {
  for (const SharedMark& mark : marks_)
    if (mark->id == id) return mark.get();
  return nullptr;
}

void MarkHistory::push(QList<Marks>& stack, Marks marks) {
  stack.append(std::move(marks));
  if (stack.size() > kLimit) stack.removeFirst();
}

void MarkHistory::setMarks(Marks marks) {
  marks_ = std::move(marks);
  values_.clear();
  values_.reserve(marks_.size());
  for (const SharedMark& mark : marks_) values_.append(*mark);
}

void MarkHistory::change(Marks next) {
  push(undo_, marks_);
  redo_.clear();
  setMarks(std::move(next));
}

bool MarkHistory::undo() {
  if (undo_.isEmpty()) return false;
  push(redo_, marks_);
  setMarks(undo_.takeLast());
  return true;
}

bool MarkHistory::redo() {
  if (redo_.isEmpty()) return false;
  push(undo_, marks_);
  setMarks(redo_.takeLast());
  return true;
}

}  // namespace app
