#include "app/features/capture/dock/dock_config_controls.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/core/capture/dock_catalog.h"
#include "app/features/capture/dock/dock_animated_icon.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr QRgb kText = DockAnimatedIcon::kColor;
constexpr QRgb kMuted = 0x80F4F6FA;
constexpr QRgb kPlainFill = 0x14FFFFFF;
constexpr QRgb kCardFill = 0x12FFFFFF;

}  // namespace

DockSmallButton::DockSmallButton(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("capture-dock-button-") + params_.label);
  setAccessibleName(params_.label);
  setCursor(params_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFixedSize(sizeHint());
}

QSize DockSmallButton::sizeHint() const {
  const QFont font = appFont(params_.compact ? 12 : 13, 500);
  const int text = int(std::ceil(QFontMetricsF(font).horizontalAdvance(params_.label)));
  return params_.compact ? QSize(text + 20, 26) : QSize(text + 28, 30);
}

void DockSmallButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool enabled = static_cast<bool>(params_.onTap);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const ThemeControls controls = controlsOf(this);
  if (isHighlighted() && enabled) {
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, QColor::fromRgba(controls.primaryStart));
    fill.setColorAt(1, QColor::fromRgba(controls.primaryEnd));
    p.setBrush(fill);
  } else {
    p.setBrush(QColor::fromRgba(kPlainFill));
  }
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(box, 8, 8);
  QRgb text = kText;
  if (!enabled) text = kMuted;
  else if (params_.danger) text = colorsOf(this).brand.warning;
  p.setPen(QColor::fromRgba(text));
  p.setFont(appFont(params_.compact ? 12 : 13, 500));
  p.drawText(rect(), Qt::AlignCenter, params_.label);
}

void DockSmallButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && params_.onTap && rect().contains(event->position().toPoint())) params_.onTap();
}

DockPreferenceChip::DockPreferenceChip(QString label, bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(value), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("capture-dock-preference-") + label_);
  setAccessibleName(label_);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize DockPreferenceChip::sizeHint() const {
  const int text = int(std::ceil(QFontMetricsF(appFont(12)).horizontalAdvance(label_)));
  return {10 + 14 + 6 + text + 10, 28};
}

void DockPreferenceChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(chromeOf(this).accent);
  QColor background = accent;
  background.setAlphaF(0.22);
  p.setPen(Qt::NoPen);
  p.setBrush(value_ ? background : QColor::fromRgba(kPlainFill));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  const QRectF box(10, 7, 14, 14);
  if (value_) {
    p.setBrush(accent);
    p.drawRoundedRect(box, 3, 3);
    paintGlyph(p, AppGlyph::check, box.adjusted(1, 1, -1, -1), Qt::white);
  } else {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(kMuted), 1.2));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  p.setPen(QColor::fromRgba(kText));
  p.setFont(appFont(12));
  p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

void DockPreferenceChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onChanged_ && rect().contains(event->position().toPoint())) onChanged_(!value_);
}

DockItemCard::DockItemCard(const QString& id, std::function<void()> onTap, QWidget* parent)
    : DockTile(parent), id_(id) {
  setObjectName(QStringLiteral("capture-dock-card-") + id);
  setFixedSize(kSize);
  setCursor(Qt::PointingHandCursor);
  if (const std::optional<DockItemDefinition> item = DockCatalog::itemFor(id)) {
    label_ = item->label;
    hint_ = item->shortcut.value_or(QString());
    divider_ = item->kind == DockItemKind::separator;
    icon_ = DockAnimatedIcon::iconFor(item->icon);
    motion_ = divider_ ? AppIconMotion::none : item->motion;
  }
  setAccessibleName(label_);
  setMotion(motion_);
  setOnTap(std::move(onTap));
  setDragId(id);
}

void DockItemCard::paintTile(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kCardFill));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  const QRectF glyph(0, 5, width(), 18);
  if (divider_) p.fillRect(QRectF(width() / 2.0 - 0.5, glyph.top() + 2, 1, 14), QColor::fromRgba(0x66FFFFFF));
  else DockAnimatedIcon::paint(p, icon_, motion_, motionValue(), glyph, 15, DockIconProfile{});
  const QFont labelFont = appFont(11, 500);
  p.setFont(labelFont);
  p.setPen(QColor::fromRgba(kText));
  const QRectF labelRow(3, 24, width() - 6, 14);
  p.drawText(labelRow, Qt::AlignCenter, QFontMetricsF(labelFont).elidedText(label_, Qt::ElideRight, labelRow.width()));
  if (hint_.isEmpty()) return;
  p.setFont(appFont(9));
  p.setPen(QColor::fromRgba(kMuted));
  p.drawText(QRectF(3, 38, width() - 6, 11), Qt::AlignCenter, hint_);
}

}  // namespace app
