#pragma once

#include "app/core/annotation/mark.h"
#include "app/core/annotation/undo_stacks.h"

#include <QList>

#include <memory>

namespace app {

// A mark list with undo and redo. Marks are immutable and shared: every step holds pointers to
// the marks it saw, never copies of them, and the steps follow the one undo rule of UndoStacks.
class MarkHistory {
 public:
  using SharedMark = std::shared_ptr<const Mark>;
  using Marks = QList<SharedMark>;
  static constexpr qsizetype kLimit = UndoStacks<Marks>::kLimit;

  const Marks& shared() const { return marks_; }
  // The marks as values (the lists inside them are shared, not copied).
  const QList<Mark>& marks() const { return values_; }
  const Mark* find(const QString& id) const;

  // Makes `next` the list, recording the present one as an undo step and dropping the redo steps.
  void change(Marks next);
  // False when there was nothing to undo or redo.
  bool undo() { return step(true); }
  bool redo() { return step(false); }

  qsizetype undoDepth() const { return stacks_.undo.size(); }
  qsizetype redoDepth() const { return stacks_.redo.size(); }

  // The steps as plain lists, oldest first, as a stored session keeps them.
  QList<QList<Mark>> undoSteps() const { return valuesOf(stacks_.undo); }
  QList<QList<Mark>> redoSteps() const { return valuesOf(stacks_.redo); }
  // A history read back from those lists (the newest kLimit steps of each), equal marks shared.
  static MarkHistory restored(const QList<Mark>& marks, const QList<QList<Mark>>& undo, const QList<QList<Mark>>& redo);

 private:
  bool step(bool back);
  void refreshValues();
  static QList<QList<Mark>> valuesOf(const QList<Marks>& steps);

  Marks marks_;
  QList<Mark> values_;
  UndoStacks<Marks> stacks_;
};

}  // namespace app
