#include "app/shared/widgets/theme_primary_button.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shared/widgets/banded_paint.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

ThemePrimaryButton::ThemePrimaryButton(ThemePrimaryButtonParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  syncEnabled();
}

void ThemePrimaryButton::setParams(ThemePrimaryButtonParams params) {
  params_ = std::move(params);
  syncEnabled();
  updateGeometry();
  update();
}

void ThemePrimaryButton::setOnPressed(std::function<void()> onPressed) {
  params_.onPressed = std::move(onPressed);
  syncEnabled();
  update();
}

void ThemePrimaryButton::syncEnabled() {
  const bool enabled = isEnabledButton();
  setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(params_.label);
  if (!enabled) {
    states_.remove(InteractionState::pressed);
    states_.remove(InteractionState::hovered);
  }
}

QSize ThemePrimaryButton::sizeHint() const {
  const QFontMetricsF metrics(appFont(params_.fontSize, params_.fontWeight));
  double w = metrics.horizontalAdvance(params_.label);
  if (!params_.icon.isNull()) w += params_.iconSize + (params_.label.isEmpty() ? 0 : params_.iconGap);
  w += params_.padding.left() + params_.padding.right();
  const double contentH = std::max(metrics.height(), params_.icon.isNull() ? 0.0 : params_.iconSize);
  const double h = params_.height ? *params_.height : contentH + params_.padding.top() + params_.padding.bottom();
  return {int(std::ceil(std::max(w, params_.minWidth))), int(std::ceil(h))};
}

void ThemePrimaryButton::setState(InteractionState state, bool on) {
  if (states_.contains(state) == on) return;
  if (on) states_.insert(state);
  else states_.remove(state);
  update();
}

void ThemePrimaryButton::paintEvent(QPaintEvent*) {
  const ThemeControls controls = controlsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  const double r = params_.borderRadius;
  QPainterPath shape;
  shape.addRoundedRect(box, r, r);
  // A gradient's antialiased edge gives several spans a row: filled in bands, off Qt's paint threads.
  if (isEnabledButton()) {
    const PrimaryGradient g = controls.primaryGradient(states_);
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, QColor::fromRgba(g.start));
    gradient.setColorAt(1, QColor::fromRgba(g.end));
    paintInBands(painter, box, [&] { painter.fillPath(shape, gradient); });
  } else {
    paintInBands(painter, box, [&] { painter.fillPath(shape, QColor::fromRgba(controls.off)); });
  }
  if (focused_) {
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
    painter.strokePath(inner, QPen(QColor::fromRgba(controls.accent), 2));
  }

  const QColor foreground = QColor::fromRgba(isEnabledButton() ? controls.knob : controls.neutral);
  const QFont font = appFont(params_.fontSize, params_.fontWeight);
  const QFontMetricsF metrics(font);
  const QRectF content = box.marginsRemoved(QMarginsF(params_.padding));
  const bool hasIcon = !params_.icon.isNull();
  const double gap = hasIcon && !params_.label.isEmpty() ? params_.iconGap : 0;
  const double iconW = hasIcon ? params_.iconSize : 0;
  const double labelW = std::min(metrics.horizontalAdvance(params_.label), content.width() - iconW - gap);
  double x = content.center().x() - (iconW + gap + labelW) / 2;
  if (hasIcon) {
    params_.icon.paint(painter, QRectF(x, content.center().y() - iconW / 2, iconW, iconW), foreground);
    x += iconW + gap;
  }
  painter.setFont(font);
  painter.setPen(foreground);
  painter.drawText(QRectF(x, content.top(), labelW + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(params_.label, Qt::ElideRight, labelW + 1));
}

void ThemePrimaryButton::enterEvent(QEnterEvent*) {
  if (isEnabledButton()) setState(InteractionState::hovered, true);
}

void ThemePrimaryButton::leaveEvent(QEvent*) {
  setState(InteractionState::hovered, false);
  setState(InteractionState::pressed, false);
}

void ThemePrimaryButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabledButton() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  setState(InteractionState::pressed, true);
}

void ThemePrimaryButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabledButton() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const bool wasPressed = states_.contains(InteractionState::pressed);
  setState(InteractionState::pressed, false);
  if (wasPressed && rect().contains(event->position().toPoint())) {
    auto callback = params_.onPressed;  // the callback may replace or delete this button
    callback();
  }
}

void ThemePrimaryButton::keyPressEvent(QKeyEvent* event) {
  if (isEnabledButton() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                            event->key() == Qt::Key_Enter)) {
    auto callback = params_.onPressed;
    callback();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ThemePrimaryButton::focusInEvent(QFocusEvent* event) {
  // Only keyboard focus draws the ring, as the toolkit's focus highlight does.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    focused_ = true;
    update();
  }
}

void ThemePrimaryButton::focusOutEvent(QFocusEvent*) {
  focused_ = false;
  update();
}

}  // namespace app
