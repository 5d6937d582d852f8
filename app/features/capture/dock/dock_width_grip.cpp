#include "app/features/capture/dock/dock_width_grip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/shared/widgets/view_environment.h"

namespace app {

DockWidthGrip::DockWidthGrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("capture-dock-width-grip"));
  setCursor(Qt::SizeHorCursor);
}

void DockWidthGrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(chromeOf(this).accent));
  const QRectF bar(width() / 2.0 - 1.5, height() / 2.0 - 11, 3, 22);
  p.drawRoundedRect(bar, 1.5, 1.5);
}

void DockWidthGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (params_.onStart) params_.onStart();
  startWidth_ = params_.width;
  startX_ = event->globalPosition().x();
  latestWidth_.reset();
  event->accept();
}

void DockWidthGrip::mouseMoveEvent(QMouseEvent* event) {
  if (!startWidth_) return;
  const double width = std::max(params_.minimum, std::min(*startWidth_ + (event->globalPosition().x() - *startX_), params_.maximum));
  latestWidth_ = width;
  if (params_.onChanged) params_.onChanged(width);
}

void DockWidthGrip::mouseReleaseEvent(QMouseEvent* event) {
  if (!startWidth_ || event->button() != Qt::LeftButton) return;
  const double width = latestWidth_.value_or(params_.width);
  startWidth_.reset();
  startX_.reset();
  latestWidth_.reset();
  if (params_.onEnd) params_.onEnd(width);
}

}  // namespace app
