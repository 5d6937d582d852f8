#include "app/core/annotation/mark_history.h"

#include <algorithm>

namespace app {

const Mark* MarkHistory::find(const QString& id) const {
  for (const SharedMark& mark : marks_)
    if (mark->id == id) return mark.get();
  return nullptr;
}

void MarkHistory::refreshValues() {
  values_.clear();
  values_.reserve(marks_.size());
  for (const SharedMark& mark : marks_) values_.append(*mark);
}

void MarkHistory::change(Marks next) {
  stacks_.record(std::exchange(marks_, std::move(next)));
  refreshValues();
}

QList<QList<Mark>> MarkHistory::valuesOf(const QList<Marks>& steps) {
  QList<QList<Mark>> lists;
  lists.reserve(steps.size());
  for (const Marks& step : steps) {
    QList<Mark>& list = lists.emplace_back();
    list.reserve(step.size());
    for (const SharedMark& mark : step) list.append(*mark);
  }
  return lists;
}

MarkHistory::Marks MarkHistory::sharedOf(const QList<Mark>& marks) {
  Marks shared;
  shared.reserve(marks.size());
  for (const Mark& mark : marks) shared.append(std::make_shared<const Mark>(mark));
  return shared;
}

MarkHistory MarkHistory::restored(const QList<Mark>& marks, const QList<QList<Mark>>& undo, const QList<QList<Mark>>& redo) {
  MarkHistory history;
  history.marks_ = sharedOf(marks);
  for (const QList<Mark>& step : undo.mid(std::max<qsizetype>(0, undo.size() - kLimit))) history.stacks_.undo.append(sharedOf(step));
  for (const QList<Mark>& step : redo.mid(std::max<qsizetype>(0, redo.size() - kLimit))) history.stacks_.redo.append(sharedOf(step));
  history.refreshValues();
  return history;
}

bool MarkHistory::step(bool back) {
  if (!stacks_.step(back, marks_)) return false;
  refreshValues();
  return true;
}

}  // namespace app
