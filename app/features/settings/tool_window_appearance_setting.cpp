#include "app/features/settings/tool_window_appearance_setting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include <qcoro/qcorofuture.h>

#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/theme/theme_colors.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/percentage_input_dialog.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

constexpr double kCircle = 24;

QString percentLabel(double v) { return QString::number(std::lround(v * 100)) + QStringLiteral("%"); }

}  // namespace

double clampToolWindowOpacity(double value) {
  if (!std::isfinite(value)) return 1.0;
  return std::clamp(value, 0.1, 1.0);
}

ToolWindowOpacityCircle::ToolWindowOpacityCircle(QString label, std::function<void()> onTap, double fillOpacity,
                                                 bool custom, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onTap_(std::move(onTap)), fillOpacity_(fillOpacity), custom_(custom) {
  setObjectName(QStringLiteral("tool-window-opacity-") + label_);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setToolTip(custom_ ? QStringLiteral("自定义工具窗口不透明度") : label_);
  setAccessibleName(custom_ ? QStringLiteral("自定义工具窗口不透明度") : QStringLiteral("工具窗口不透明度 ") + label_);
  animation_.setDuration(200);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    look_ = v.toDouble();
    update();
  });
}

void ToolWindowOpacityCircle::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  animation_.stop();
  if (!isVisible() || animationsDisabledFor(this)) {
    look_ = selected ? 1 : 0;
    update();
    return;
  }
  animation_.setStartValue(look_);
  animation_.setEndValue(selected ? 1.0 : 0.0);
  animation_.start();
}

void ToolWindowOpacityCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const QRectF circle((width() - kCircle) / 2, 1, kCircle, kCircle);
  if (look_ > 0) {
    // The raised look: a soft glow in the brand colour under the circle.
    for (int i = 3; i >= 1; --i) {
      QColor glow = QColor::fromRgba(withAlpha(colors.brand.primary, 0.7 * 0.12 * look_));
      painter.setPen(Qt::NoPen);
      painter.setBrush(glow);
      painter.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
    }
  }
  const QColor fill = QColor::fromRgba(custom_ ? colors.bg.muted : withAlpha(colors.brand.primary, fillOpacity_));
  const double borderWidth = 1 + 2 * look_;
  const QColor border = QColor::fromRgba(
      lerpColor(withAlpha(colors.divider.normal, qAlpha(colors.divider.normal) / 255.0 * 0.65), colors.text.primary, look_));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (custom_)
    SettingsIcons::editNote().paint(painter, QRectF(circle.center() - QPointF(7, 7), QSizeF(14, 14)),
                                    QColor::fromRgba(colors.text.secondary));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(border, borderWidth));
  painter.drawEllipse(circle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
  painter.setFont(appFont(11, selected_ ? 700 : 500));
  painter.setPen(QColor::fromRgba(selected_ ? colors.brand.primary : colors.text.body));
  painter.setClipRect(rect());
  painter.drawText(QRectF(0, circle.bottom() + 3, width(), height() - circle.bottom() - 3),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label_);
}

void ToolWindowOpacityCircle::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    auto tap = onTap_;
    tap();
  }
}

const QList<double>& ToolWindowAppearanceSetting::presets() {
  static const QList<double> values{1.0, 0.9, 0.8, 0.7, 0.6};
  return values;
}

ToolWindowAppearanceSetting::ToolWindowAppearanceSetting(SettingsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  switch_ = new AppSwitch(controller_.state().toolWindowTransparencyEnabled, [this](bool v) {
    runReportingFailure(this, controller_.setToolWindowTransparencyEnabled(v));
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      new SettingsRow({QStringLiteral("工具窗口背景透明度"), {}, SettingsIcons::mosaic(), AppIconMotion::pop}, switch_));
  // The circles sit under the row's text and wrap; their boxes are 20 px wider than the circles.
  auto* circles = new QWidget(this);
  auto* row = new WrapLayout(32 - 20, 24, circles);
  row->setContentsMargins(16 + 44, 4, 16, 16);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  circles->setSizePolicy(policy);
  for (double v : presets()) {
    auto* c = new ToolWindowOpacityCircle(
        percentLabel(v), [this, v] { runReportingFailure(this, controller_.setToolWindowOpacity(v)); }, v, false, circles);
    circles_.append(c);
    row->addWidget(c);
  }
  auto* custom = new ToolWindowOpacityCircle(QStringLiteral("自定义"), [this] { chooseCustomOpacity(); }, 1, true,
                                             circles);
  circles_.append(custom);
  row->addWidget(custom);
  column->addWidget(circles);
  apply(controller_.state());
  connect(&controller_, &SettingsController::stateChanged, this, &ToolWindowAppearanceSetting::apply);
}

ToolWindowOpacityCircle* ToolWindowAppearanceSetting::circle(const QString& label) const {
  for (ToolWindowOpacityCircle* c : circles_)
    if (c->label() == label) return c;
  return nullptr;
}

void ToolWindowAppearanceSetting::apply(const SettingsState& state) {
  switch_->setValue(state.toolWindowTransparencyEnabled);
  const double shown = clampToolWindowOpacity(state.toolWindowOpacity);
  const double effective = state.toolWindowTransparencyEnabled ? shown : 1.0;
  const bool isPreset = presets().contains(shown);
  for (int i = 0; i < presets().size(); ++i) circles_[i]->setSelected(effective == presets()[i]);
  circles_.last()->setSelected(state.toolWindowTransparencyEnabled && !isPreset);
}

QCoro::Task<void> ToolWindowAppearanceSetting::chooseCustomOpacity() {
  QPointer<ToolWindowAppearanceSetting> self(this);
  const std::optional<double> percent =
      co_await showCustomToolWindowOpacityDialog(this, clampToolWindowOpacity(controller_.state().toolWindowOpacity));
  if (!self || !percent) co_return;
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<void> saving = runReportingFailure(this, controller_.setToolWindowOpacity(*percent / 100));
  co_await std::move(saving);
}

}  // namespace app
