#include "app/features/settings/long_press_reorder.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QMouseEvent>

#include <algorithm>

namespace app {
namespace {

// Further than this before the long press ends it: the user is scrolling or clicking, not holding.
constexpr int kSlop = 8;
const char* const kRowProperty = "longPressReorderRow";

void watchTree(QWidget* widget, QObject* filter, QWidget* row) {
  widget->installEventFilter(filter);
  widget->setProperty(kRowProperty, QVariant::fromValue(static_cast<QObject*>(row)));
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    child->installEventFilter(filter);
    child->setProperty(kRowProperty, QVariant::fromValue(static_cast<QObject*>(row)));
  }
}

}  // namespace

LongPressReorder::LongPressReorder(QWidget* list, std::function<void(int, int)> onReorder, QObject* parent)
    : QObject(parent), list_(list), onReorder_(std::move(onReorder)) {
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  connect(&longPress_, &QTimer::timeout, this, &LongPressReorder::lift);
}

void LongPressReorder::track(QWidget* row) { watchTree(row, this, row); }

QWidget* LongPressReorder::rowOf(QObject* watched) const {
  return qobject_cast<QWidget*>(watched->property(kRowProperty).value<QObject*>());
}

bool LongPressReorder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || dragging_) break;
      row_ = rowOf(watched);
      pressAt_ = mouse->globalPosition().toPoint();
      longPress_.start();
      break;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      if (dragging_ && row_) {
        const int top = std::clamp(rowTopAtLift_ + at.y() - pressAt_.y(), 0, list_->height() - row_->height());
        row_->move(row_->x(), top);
        return true;
      }
      if (longPress_.isActive() && (at - pressAt_).manhattanLength() > kSlop) cancel();
      break;
    }
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        drop();
        return true;  // the row's own controls must not take the drop for a click
      }
      cancel();
      break;
    default:
      break;
  }
  return false;
}

void LongPressReorder::lift() {
  if (!row_ || list_->layout()->indexOf(row_) < 0) return;
  dragging_ = true;
  rowTopAtLift_ = row_->y();
  auto* shadow = new QGraphicsDropShadowEffect(row_);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 60));
  row_->setGraphicsEffect(shadow);
  row_->raise();
}

void LongPressReorder::drop() {
  dragging_ = false;
  if (!row_) return;
  QLayout* layout = list_->layout();
  const int from = layout->indexOf(row_);
  const int count = layout->count();
  // Rows are of one height with the layout's spacing between them: the slot under the row's
  // middle is where it lands.
  const int pitch = row_->height() + layout->spacing();
  const int to = std::clamp((row_->y() + row_->height() / 2) / std::max(1, pitch), 0, count - 1);
  row_->setGraphicsEffect(nullptr);
  row_ = nullptr;
  // Back to its slot; a reorder then rebuilds the list.
  layout->invalidate();
  layout->activate();
  if (from >= 0 && to != from) onReorder_(from, to);
}

void LongPressReorder::cancel() {
  longPress_.stop();
  row_ = nullptr;
}

}  // namespace app
