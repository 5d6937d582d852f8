#include "app/features/settings/shortcut_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/foundation/theme/theme_colors.h"
#include "app/features/settings/key_caps.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

ShortcutIconButton::ShortcutIconButton(AppIcon icon, QString tooltip, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  setFixedSize(28, 28);
  set(std::move(icon), std::move(tooltip), std::move(action));
}

void ShortcutIconButton::set(AppIcon icon, QString tooltip, std::function<void()> action) {
  icon_ = std::move(icon);
  action_ = std::move(action);
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ShortcutIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  if (hovered_ && action_) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, QColor::fromRgba(controlsOf(this).hoverOverlay));
  }
  icon_.paint(painter, QRectF(6, 6, 16, 16), QColor::fromRgba(action_ ? colors.icon.normal : colors.icon.faint));
}

void ShortcutIconButton::mouseReleaseEvent(QMouseEvent* event) {
  if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    auto action = action_;  // the action may replace this button's state
    action();
  }
}

void ShortcutIconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ShortcutIconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

ShortcutRecorderBox::ShortcutRecorderBox(const QString& actionId, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shortcut-recorder-") + actionId);
  setFixedWidth(176);
  setMinimumHeight(38);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  caps_ = new KeyCaps(QString(), this);
  placeholder_ = new TextBlock(QString(), appFont(12),
                               [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); }, this);
  placeholder_->setWrap(false);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(caps_);
  layout->addWidget(placeholder_);
  animation_.setDuration(140);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    look_ = v.toDouble();
    update();
  });
}

void ShortcutRecorderBox::set(const ShortcutRowState& state, std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const std::optional<QString> shown = state.isRecording ? state.preview : state.binding;
  QString placeholder;
  if (!shown) placeholder = state.isRecording ? QStringLiteral("请按一次快捷键") : QStringLiteral("未设置");
  caps_->setHotkey(shown.value_or(QString()));
  caps_->setVisible(shown.has_value());
  placeholder_->setText(placeholder);
  placeholder_->setVisible(!shown.has_value());
  if (state.isRecording != recording_) {
    recording_ = state.isRecording;
    animation_.stop();
    if (animationsDisabledFor(this) || !isVisible()) {
      look_ = recording_ ? 1 : 0;
      update();
    } else {
      animation_.setStartValue(look_);
      animation_.setEndValue(recording_ ? 1.0 : 0.0);
      animation_.start();
    }
  }
}

QString ShortcutRecorderBox::placeholderText() const { return placeholder_->isVisible() ? placeholder_->text() : QString(); }

void ShortcutRecorderBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const QColor fill = QColor::fromRgba(lerpColor(colors.bg.muted, colors.nav.selectedBackground, look_));
  const QColor border = QColor::fromRgba(lerpColor(colors.divider.normal, colors.border.focus, look_));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(path, fill);
  painter.setPen(QPen(border, 1));
  painter.drawPath(path);
}

void ShortcutRecorderBox::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    auto tap = onTap_;
    tap();
  }
}

ShortcutRow::ShortcutRow(ShortcutDefinition definition, ShortcutRowActions actions, QWidget* parent)
    : QWidget(parent), definition_(std::move(definition)), actions_(std::move(actions)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(0);
  auto* label = new TextBlock(definition_.label, appFont(14),
                              [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); }, this);
  label->setWrap(false);
  row->addWidget(label, 1);
  row->addSpacing(12);
  recorder_ = new ShortcutRecorderBox(definition_.id, this);
  row->addWidget(recorder_);
  row->addSpacing(8);
  auto* cluster = new QWidget(this);
  cluster->setFixedWidth(100);
  auto* clusterRow = new QHBoxLayout(cluster);
  clusterRow->setContentsMargins(0, 0, 0, 0);
  clusterRow->setSpacing(8);
  status_ = new AppIconView(AppGlyph::check, {28, 28}, QColor(), cluster);
  first_ = new ShortcutIconButton({}, {}, {}, cluster);
  reset_ = new ShortcutIconButton(AppGlyph::refresh, QStringLiteral("恢复默认"), {}, cluster);
  clusterRow->addWidget(status_);
  clusterRow->addWidget(first_);
  clusterRow->addWidget(reset_);
  clusterRow->addStretch(1);
  row->addWidget(cluster);
  set(state_);
}

void ShortcutRow::set(const ShortcutRowState& state) {
  state_ = state;
  const bool bound = state.binding.has_value();
  // The status glyph is 16 px in its 28 px box.
  status_->setIcon(AppIcon::fromPainter([bound](QPainter& p, const QRectF& box, const QColor& color) {
    paintGlyph(p, bound ? AppGlyph::check : AppGlyph::remove, box.adjusted(6, 6, -6, -6), color);
  }));
  status_->setColor(QColor::fromRgba(colorsOf(this).icon.normal));
  if (state.isRecording) first_->set(AppGlyph::close, QStringLiteral("取消录入"), actions_.cancel);
  else if (!bound) first_->set(SettingsIcons::keyboard(), QStringLiteral("录入快捷键"), actions_.record);
  else first_->set(AppGlyph::close, QStringLiteral("清除快捷键"), actions_.clear);
  reset_->set(AppGlyph::refresh, QStringLiteral("恢复默认"),
              state.isRecording || state.isDefault ? std::function<void()>() : actions_.reset);
  recorder_->set(state, state.isRecording ? std::function<void()>() : actions_.record);
  update();
}

void ShortcutRow::paintEvent(QPaintEvent*) {
  status_->setColor(QColor::fromRgba(colorsOf(this).icon.normal));
  if (!state_.showDivider) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(colorsOf(this).bg.muted));
}

}  // namespace app
