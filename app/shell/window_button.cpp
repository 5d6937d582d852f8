#include "app/shell/window_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/view_environment.h"

namespace app {

WindowButton::WindowButton(AppGlyph glyph, bool isClose, QString accessibleName, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent), glyph_(glyph), isClose_(isClose), onTap_(std::move(onTap)) {
  setFixedSize(kSize, kSize);
  setAccessibleName(accessibleName);
  setToolTip(QString());
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
}

void WindowButton::setGlyph(AppGlyph glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  update();
}

QColor WindowButton::background() const {
  if (!hovered_) return Qt::transparent;
  if (isClose_) return QColor::fromRgba(kCloseHover);
  return QColor::fromRgba(colorsOf(this).bg.subtle);
}

QColor WindowButton::iconColor() const {
  if (hovered_ && isClose_) return Qt::white;
  return QColor::fromRgba(colorsOf(this).icon.normal);
}

void WindowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), background());
  const QRectF box((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintGlyph(p, glyph_, box, iconColor());
}

void WindowButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  update();
}

void WindowButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  pressed_ = false;
  update();
}

void WindowButton::mousePressEvent(QMouseEvent* event) {
  // Kept from the title bar, so a press here never starts a window drag.
  event->accept();
  pressed_ = event->button() == Qt::LeftButton;
}

void WindowButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (tap && onTap_) onTap_();
}

void WindowButton::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace app
