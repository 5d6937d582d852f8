#include "app/shared/widgets/image_number_badge.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"

namespace app {

ImageNumberBadge::ImageNumberBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
  setFixedSize(kDiameter, kDiameter);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text());
  if (parent) parent->installEventFilter(this);
  place();
}

void ImageNumberBadge::setNumber(int number) {
  number_ = number;
  setAccessibleName(text());
  update();
}

void ImageNumberBadge::place() {
  if (parentWidget()) move(6, parentWidget()->height() - 6 - kDiameter);
}

bool ImageNumberBadge::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

bool ImageNumberBadge::event(QEvent* event) {
  if (event->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    place();
  }
  return QWidget::event(event);
}

void ImageNumberBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, int(std::lround(0.62 * 255))));
  painter.drawEllipse(QRectF(rect()));
  painter.setFont(appFont(11, 600));
  painter.setPen(Qt::white);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

}  // namespace app
