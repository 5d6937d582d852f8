#include "app/features/capture/dock/dock_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app/features/capture/dock/dock_animated_icon.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kGlyphSize = 18;
constexpr QRgb kHighlight = 0x2EFFFFFF;
constexpr QRgb kHighlightShadow = 0x40000000;
constexpr QRgb kMutedText = 0x8CF4F6FA;
constexpr QRgb kDividerLine = 0x38FFFFFF;

}  // namespace

bool DockButtonState::operator==(const DockButtonState& o) const {
  const DockItemDefinition& a = definition;
  const DockItemDefinition& b = o.definition;
  return a.id == b.id && a.label == b.label && a.kind == b.kind && a.icon == b.icon && a.shortcut == b.shortcut &&
         selected == o.selected && configuring == o.configuring && compact == o.compact &&
         showLabels == o.showLabels && showKeys == o.showKeys && enabled == o.enabled;
}

QSize DockButton::boxSize(bool compact, bool divider) {
  if (divider) return compact ? QSize(8, 31) : QSize(10, 62);
  return compact ? QSize(31, 31) : QSize(56, 62);
}

QRectF DockItemBoxLayout::glyphBox(QSizeF box, bool compact) {
  if (compact) return QRectF(QPointF(0, 0), box);
  return QRectF(0, 5, box.width(), 24);
}

QRectF DockItemBoxLayout::labelRow(QSizeF box) { return QRectF(2, 30, box.width() - 4, 16); }

QRectF DockItemBoxLayout::hintRow(QSizeF box) { return QRectF(2, 46, box.width() - 4, 12); }

void DockItemBoxLayout::paintHighlight(QPainter& p, const QRectF& box) {
  const QRectF shape = box.adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kHighlightShadow));
  p.drawRoundedRect(shape.translated(0, 1.5), 9, 9);
  p.setBrush(QColor::fromRgba(kHighlight));
  p.drawRoundedRect(shape, 9, 9);
}

void DockItemBoxLayout::paintTexts(QPainter& p, QSizeF box, const QString& label, const QString& hint) {
  // Empty rows keep their height: the item keeps its size whatever it shows.
  if (!label.isEmpty()) {
    const QFont font = appFont(11, 500);
    p.setFont(font);
    p.setPen(QColor::fromRgba(DockAnimatedIcon::kColor));
    const QRectF row = labelRow(box);
    p.drawText(row, Qt::AlignCenter, QFontMetricsF(font).elidedText(label, Qt::ElideRight, row.width()));
  }
  if (!hint.isEmpty()) {
    const QFont font = appFont(9);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kMutedText));
    const QRectF row = hintRow(box);
    p.drawText(row, Qt::AlignCenter, QFontMetricsF(font).elidedText(hint, Qt::ElideRight, row.width()));
  }
}

DockButton::DockButton(QWidget* parent) : DockTile(parent) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(boxSize(false, false));
}

QSize DockButton::sizeHint() const { return boxSize(state_.compact, isDivider()); }

void DockButton::setState(DockButtonState state) {
  if (state == state_ && !icon_.isNull()) return;
  const bool iconChanged = icon_.isNull() || state.definition.icon != state_.definition.icon;
  state_ = std::move(state);
  if (iconChanged) icon_ = DockAnimatedIcon::iconFor(state_.definition.icon);
  setObjectName(QStringLiteral("capture-dock-item-") + state_.definition.id);
  setAccessibleName(state_.definition.label);
  setToolTip(isDivider() ? QString() : state_.definition.label);
  setFixedSize(sizeHint());
  setMotion(isDivider() ? AppIconMotion::none : state_.definition.motion);
  setTileEnabled(state_.enabled);
  applyDragRoles();
  update();
}

void DockButton::setOnAccept(std::function<void(const QString&)> onAccept) {
  onAccept_ = std::move(onAccept);
  applyDragRoles();
}

void DockButton::applyDragRoles() {
  if (!state_.configuring) {
    setDragId(std::nullopt);
    setDropTarget(std::nullopt, {});
    return;
  }
  setDragId(state_.definition.id);
  setDropTarget(state_.definition.id, [this](const QString& dropped) {
    if (onAccept_) onAccept_(dropped);
  });
}

void DockButton::paintTile(QPainter& p) {
  const QSizeF box = size();
  if (isDivider()) {
    const double length = state_.compact ? 16 : 30;
    p.fillRect(QRectF(box.width() / 2 - 0.5, (box.height() - length) / 2, 1, length), QColor::fromRgba(kDividerLine));
  } else {
    if (state_.enabled && state_.selected && !state_.configuring) DockItemBoxLayout::paintHighlight(p, rect());
    DockAnimatedIcon::paint(p, icon_, state_.definition.motion, motionValue(),
                            DockItemBoxLayout::glyphBox(box, state_.compact), kGlyphSize, state_.definition.iconProfile);
    if (!state_.compact) {
      const QString label = state_.showLabels ? state_.definition.label : QString();
      const QString hint = state_.showKeys ? state_.definition.shortcut.value_or(QString()) : QString();
      DockItemBoxLayout::paintTexts(p, box, label, hint);
    }
  }
  if (isDropHovered()) {
    p.setPen(QPen(QColor::fromRgba(chromeOf(this).accent), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

}  // namespace app
