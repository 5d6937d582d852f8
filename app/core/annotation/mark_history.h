#pragma once

#include "app/core/annotation/mark.h"

#include <QList>

#include <memory>

namespace app {

// A mark list with undo and redo. Marks are immutable and shared: every step holds pointers to
// the marks it saw, never copies of them, and at most kLimit steps are kept each way (the
// oldest go first), so a long session stays small.
class MarkHistory {
 public:
  using SharedMark = std::shared_ptr<const Mark>;
  using Marks = QList<SharedMark>;
  static constexpr qsizetype kLimit = 200;

  const Marks& shared() const { return marks_; }
  // The marks as values (the lists inside them are shared, not copied).
  const QList<Mark>& marks() const { return values_; }
  const Mark* find(const QString& id) const;

  // Makes `next` the list, recording the present one as an undo step and dropping the redo steps.
  void change(Marks next);
  // False when there was nothing to undo or redo.
  bool undo();
  bool redo();

  qsizetype undoDepth() const { return undo_.size(); }
  qsizetype redoDepth() const { return redo_.size(); }

 private:
  void setMarks(Marks marks);
  static void push(QList<Marks>& stack, Marks marks);

  Marks marks_;
  QList<Mark> values_;
  QList<Marks> undo_;
  QList<Marks> redo_;
};

}  // namespace app
