#include "app/shared/widgets/app_loading_dots.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "app/shared/widgets/view_environment.h"

namespace app {

AppLoadingDots::AppLoadingDots(std::optional<QColor> color, double dotSize, double gap, double height, QWidget* parent)
    : QWidget(parent), color_(color), dotSize_(dotSize), gap_(gap), height_(height) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("正在加载"));
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(kPeriodMs);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    update();
  });
  readMotionSetting();
}

double AppLoadingDots::dotOpacity(int index, double t) {
  double f = t + 0.18 * index;
  f -= std::floor(f);
  const double o = 0.35 + 0.65 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * f));
  return std::clamp(o, 0.35, 1.0);
}

double AppLoadingDots::drawnOpacity(int index) const { return reduceMotion_ ? 0.7 : dotOpacity(index, value_); }

QColor AppLoadingDots::dotColor() const { return color_ ? *color_ : QColor::fromRgba(themeOf(this).primary); }

QSize AppLoadingDots::sizeHint() const {
  return {int(std::ceil(3 * dotSize_ + 2 * gap_)), int(std::ceil(height_))};
}

void AppLoadingDots::readMotionSetting() {
  reduceMotion_ = animationsDisabledFor(this);
  if (reduceMotion_) animation_.stop();
  else if (animation_.state() != QAbstractAnimation::Running) animation_.start();
  update();
}

bool AppLoadingDots::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange)
    readMotionSetting();
  return QWidget::event(event);
}

void AppLoadingDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QColor color = dotColor();
  const double y = (height() - dotSize_) / 2;
  for (int i = 0; i < 3; ++i) {
    painter.setOpacity(drawnOpacity(i));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(i * (dotSize_ + gap_), y, dotSize_, dotSize_));
  }
}

}  // namespace app
