#include "app/shared/widgets/focus_ring.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "app/shared/widgets/view_environment.h"

namespace app {

void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& box, double radius) {
  // Qt marks the window once the keyboard moved the focus (Tab, Backtab, a shortcut): a control
  // that got the focus otherwise, such as the first one of a window that just opened, shows none.
  if (!widget->hasFocus() || !widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
  painter.save();
  painter.setOpacity(1);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(colorsOf(widget).border.focus), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
  painter.restore();
}

}  // namespace app
