#include "app/shared/widgets/app_text_link.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AppTextLink::AppTextLink(QString text, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), onPressed_(std::move(onPressed)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(text_);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppTextLink::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

QSize AppTextLink::sizeHint() const {
  const QFontMetrics metrics(appFont(13, 500));
  return {metrics.horizontalAdvance(text_) + 8, 28};
}

void AppTextLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont font = appFont(13, 500);
  font.setUnderline(hovered_ || hasFocus());
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(colorsOf(this).brand.primary));
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

void AppTextLink::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AppTextLink::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void AppTextLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

void AppTextLink::keyPressEvent(QKeyEvent* event) {
  const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  if (press && onPressed_) onPressed_();
  else QWidget::keyPressEvent(event);
}

}  // namespace app
