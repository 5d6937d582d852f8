#pragma once

#include <QList>

#include <utility>

namespace app {

// The one undo and redo rule of both annotation surfaces: each recorded change pushes the list
// as it was, a new change drops the redo steps, and at most kLimit steps are kept each way (the
// oldest go first), so a long session stays small in memory and in a stored session.
template <typename Snapshot>
struct UndoStacks {
  static constexpr qsizetype kLimit = 200;

  QList<Snapshot> undo;
  QList<Snapshot> redo;

  // `before` is the state that the change replaces.
  void record(Snapshot before) {
    push(undo, std::move(before));
    redo.clear();
  }
  // Steps back (or forward) from `current`; false when that stack is empty.
  bool step(bool back, Snapshot& current) {
    QList<Snapshot>& from = back ? undo : redo;
    if (from.isEmpty()) return false;
    Snapshot next = from.takeLast();
    push(back ? redo : undo, std::exchange(current, std::move(next)));
    return true;
  }

 private:
  static void push(QList<Snapshot>& stack, Snapshot snapshot) {
    stack.append(std::move(snapshot));
    while (stack.size() > kLimit) stack.removeFirst();
  }
};

}  // namespace app
