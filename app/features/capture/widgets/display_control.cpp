#include "app/features/capture/widgets/display_control.h"

#include <QPainter>

#include "app/features/capture/widgets/overlay_chrome_row.h"

namespace app {
namespace {

void paintMonitorIcon(QPainter& p, const QRectF& box) {
  p.save();
  p.setPen(QPen(QColor(0xF4, 0xF6, 0xFA, 0xC8), 1.3));
  p.setBrush(Qt::NoBrush);
  const QRectF screen(box.left() + 1, box.top() + 2, box.width() - 2, box.height() * 0.62);
  p.drawRoundedRect(screen, 1.5, 1.5);
  const double foot = box.bottom() - 1.5;
  p.drawLine(QPointF(box.center().x(), screen.bottom()), QPointF(box.center().x(), foot));
  p.drawLine(QPointF(box.center().x() - 3.5, foot), QPointF(box.center().x() + 3.5, foot));
  p.restore();
}

}  // namespace

QString DisplayControl::sizeText(QSize displaySize) {
  return QStringLiteral("%1 × %2").arg(displaySize.width()).arg(displaySize.height());
}

DisplayControl::DisplayControl(int number, QSize displaySize, QWidget* parent)
    : OverlayGlass(new OverlayChromeRow, QMargins(12, 8, 12, 8), 8, kFill, kBorder, parent) {
  setDisplay(number, displaySize);
}

void DisplayControl::setDisplay(int number, QSize displaySize) {
  if (number == number_ && displaySize == size_) return;
  number_ = number;
  size_ = displaySize;
  // "│" with 8 on each side between the label and the size.
  static_cast<OverlayChromeRow*>(child())
      ->set(paintMonitorIcon, 14, 5, QStringLiteral("显示器 %1").arg(number), false, {sizeText(displaySize)}, true, 8);
  adjustSize();
}

}  // namespace app
