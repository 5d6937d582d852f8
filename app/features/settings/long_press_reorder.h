#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace app {

// Reorders the rows of a vertical list by dragging: a long press on a row (or anything inside
// it) lifts the row, which then follows the pointer; the drop reports the row's old index and
// its new one counted after its removal. A press that moves or ends before the long press is an
// ordinary click, and a drop that changes nothing is not reported.
class LongPressReorder : public QObject {
  Q_OBJECT

 public:
  static constexpr int kLongPressMs = 500;

  LongPressReorder(QWidget* list, std::function<void(int from, int to)> onReorder, QObject* parent = nullptr);

  // `row` must be a widget of the list's layout; its children are watched too.
  void track(QWidget* row);
  bool isDragging() const { return dragging_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* rowOf(QObject* watched) const;
  void lift();
  void drop();
  void cancel();

  QWidget* list_;
  std::function<void(int, int)> onReorder_;
  QTimer longPress_;
  QPointer<QWidget> row_;
  QPoint pressAt_;
  int rowTopAtLift_ = 0;
  bool dragging_ = false;
};

}  // namespace app
