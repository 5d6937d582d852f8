#include "app/core/annotation/mark_history.h"

#include <QHash>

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

MarkHistory MarkHistory::restored(const QList<Mark>& marks, const QList<QList<Mark>>& undo, const QList<QList<Mark>>& redo) {
  // Equal marks of neighbouring steps become one shared mark again, as they were before storing.
  QHash<QString, SharedMark> known;
  const auto sharedOf = [&known](const QList<Mark>& list) {
    Marks shared;
    shared.reserve(list.size());
    for (const Mark& mark : list) {
      SharedMark& kept = known[mark.id];
      if (!kept || !(*kept == mark)) kept = std::make_shared<const Mark>(mark);
      shared.append(kept);
    }
    return shared;
  };
  MarkHistory history;
  history.marks_ = sharedOf(marks);
  const auto newest = [](const QList<QList<Mark>>& steps) { return steps.mid(std::max<qsizetype>(0, steps.size() - kLimit)); };
  for (const QList<Mark>& step : newest(undo)) history.stacks_.undo.append(sharedOf(step));
  for (const QList<Mark>& step : newest(redo)) history.stacks_.redo.append(sharedOf(step));
  history.refreshValues();
  return history;
}

bool MarkHistory::step(bool back) {
  if (!stacks_.step(back, marks_)) return false;
  refreshValues();
  return true;
}

}  // namespace app
