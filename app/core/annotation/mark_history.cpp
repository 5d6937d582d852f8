#include "app/core/annotation/mark_history.h"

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

bool MarkHistory::step(bool back) {
  if (!stacks_.step(back, marks_)) return false;
  refreshValues();
  return true;
}

}  // namespace app
