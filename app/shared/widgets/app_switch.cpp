#include "app/shared/widgets/app_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/core/foundation/theme/theme_colors.h"
#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {

AppSwitch::AppSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)), position_(value ? 1 : 0) {
  setFixedSize(44, 24);
  setAttribute(Qt::WA_TranslucentBackground);
  markAccessibleButton(this, value_);
  animation_.setDuration(150);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toDouble();
    update();
  });
  setOnChanged(onChanged_);
}

void AppSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  setAccessibleToggled(this, value_);
  animation_.stop();
  animation_.setStartValue(position_);
  animation_.setEndValue(value_ ? 1.0 : 0.0);
  animation_.start();
}

void AppSwitch::setOnChanged(std::function<void(bool)> onChanged) {
  onChanged_ = std::move(onChanged);
  setFocusPolicy(onChanged_ ? Qt::TabFocus : Qt::NoFocus);
  setCursor(onChanged_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

QColor AppSwitch::trackColor() const {
  const AppTheme& theme = themeOf(this);
  const QRgb off = theme.controlColor({});
  if (!isEnabledSwitch()) return QColor::fromRgba(withAlpha(off, 0.5));
  // Blend through the knob's travel so the colour change runs with the animation.
  return QColor::fromRgba(lerpColor(off, theme.controlColor({InteractionState::selected}), position_));
}

void AppSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackColor());
  painter.drawRoundedRect(QRectF(0, 0, 44, 24), 12, 12);
  painter.setOpacity(isEnabledSwitch() ? 1.0 : 0.55);
  painter.setBrush(QColor::fromRgba(themeOf(this).switchThumb()));
  const double x = 3 + position_ * (44 - 6 - 18);
  painter.drawEllipse(QRectF(x, 3, 18, 18));
  paintFocusRing(painter, this, QRectF(-1, -1, 46, 26), 13);
}

void AppSwitch::toggle() {
  if (!onChanged_) return;
  auto callback = onChanged_;
  callback(!value_);
}

void AppSwitch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void AppSwitch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) toggle();
  else QWidget::keyPressEvent(event);
}

}  // namespace app
