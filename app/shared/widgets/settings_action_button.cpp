#include "app/shared/widgets/settings_action_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr double kDisabledOpacity = 0.55;

}  // namespace

SettingsActionButton::SettingsActionButton(SettingsActionButtonParams params, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  markAccessibleButton(this);
  fade_.setDuration(120);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  params_ = std::move(params);
  opacity_ = isEnabledButton() || params_.variant == SettingsActionVariant::primary ? 1.0 : kDisabledOpacity;
  apply(false);
}

void SettingsActionButton::setParams(SettingsActionButtonParams params) {
  params_ = std::move(params);
  apply(true);
}

bool SettingsActionButton::isEnabledButton() const {
  return params_.enabled ? *params_.enabled : static_cast<bool>(params_.onPressed);
}

void SettingsActionButton::activate() {
  if (!isEnabledButton() || !params_.onPressed) return;
  auto callback = params_.onPressed;  // may delete this button
  callback();
}

void SettingsActionButton::apply(bool animate) {
  setAccessibleName(params_.label);
  setFixedHeight(int(std::lround(params_.height)));
  const bool enabled = isEnabledButton();
  if (params_.variant == SettingsActionVariant::primary) {
    ThemePrimaryButtonParams p{.onPressed = enabled ? std::function<void()>([this] { activate(); }) : nullptr,
                               .label = params_.label,
                               .icon = params_.icon,
                               .iconSize = 14,
                               .iconGap = 8,
                               .fontSize = 12,
                               .fontWeight = 500,
                               .borderRadius = 8,
                               .padding = QMargins(12, 0, 12, 0),
                               .height = params_.height};
    if (!primary_) {
      primary_ = new ThemePrimaryButton(std::move(p), this);
      layout()->addWidget(primary_);
      setFocusProxy(primary_);
    } else {
      primary_->setParams(std::move(p));
    }
    opacity_ = 1;
    setFocusPolicy(Qt::NoFocus);
  } else {
    if (primary_) {
      delete primary_;
      primary_ = nullptr;
      setFocusProxy(nullptr);
    }
    const double target = enabled ? 1.0 : kDisabledOpacity;
    fade_.stop();
    if (animate && opacity_ != target) {
      fade_.setStartValue(opacity_);
      fade_.setEndValue(target);
      fade_.start();
    } else {
      opacity_ = target;
    }
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  setFixedWidth(sizeHint().width());
  update();
}

QSize SettingsActionButton::sizeHint() const {
  const QFontMetricsF metrics(appFont(12, 500));
  double w = metrics.horizontalAdvance(params_.label) + 24;
  if (!params_.icon.isNull()) w += 14 + 8;
  if (params_.variant != SettingsActionVariant::primary) w = std::max(w, 76.0);
  return {int(std::ceil(w)), int(std::lround(params_.height))};
}

void SettingsActionButton::paintEvent(QPaintEvent*) {
  if (primary_) return;
  const AppColorsScheme& colors = colorsOf(this);
  const bool enabled = isEnabledButton();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  const QRectF box(rect());
  QColor foreground;
  auto gradientOf = [&](QColor base) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    QColor start = base;
    start.setAlphaF(0.78f);
    g.setColorAt(0, start);
    g.setColorAt(1, base);
    return QBrush(g);
  };
  QBrush fill;
  const bool updateLook = params_.variant == SettingsActionVariant::update && enabled;
  if (params_.variant == SettingsActionVariant::danger) {
    fill = gradientOf(QColor::fromRgba(0xFFEF4444));
    foreground = Qt::white;
  } else if (updateLook) {
    fill = gradientOf(QColor::fromRgba(colors.brand.accentSecondary));
    foreground = Qt::white;
  } else {
    fill = QColor::fromRgba(colors.bg.muted);
    foreground = QColor::fromRgba(colors.text.secondary);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 8, 8);

  const QFont font = appFont(12, 500);
  const QFontMetricsF metrics(font);
  const bool hasIcon = !params_.icon.isNull();
  const double labelW = std::min(metrics.horizontalAdvance(params_.label), box.width() - 24 - (hasIcon ? 22 : 0));
  double x = box.center().x() - ((hasIcon ? 22 : 0) + labelW) / 2;
  if (hasIcon) {
    params_.icon.paint(painter, QRectF(x, box.center().y() - 7, 14, 14), foreground);
    x += 22;
  }
  painter.setFont(font);
  painter.setPen(foreground);
  painter.drawText(QRectF(x, 0, labelW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(params_.label, Qt::ElideRight, labelW + 1));
  paintFocusRing(painter, this, box, 8);
}

void SettingsActionButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) event->accept();
}

void SettingsActionButton::mouseReleaseEvent(QMouseEvent* event) {
  if (primary_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  activate();
}

void SettingsActionButton::keyPressEvent(QKeyEvent* event) {
  if (!primary_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
    activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
