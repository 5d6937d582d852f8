#include "app/features/settings/theme_card.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/features/settings/page_tasks.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/artwork.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr double kRadius = 12;
constexpr int kHeight = 120;
constexpr int kStrip = 38;

}  // namespace

ThemeCard::ThemeCard(const ThemeDefinition& theme, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), themeId_(theme.id), name_(theme.name), coverAsset_(theme.coverAsset), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("theme-card-") + themeId_);
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(name_);
}

void ThemeCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

bool ThemeCard::hasCover() const { return Artwork::exists(coverAsset_); }

const QImage& ThemeCard::cover() {
  // Drawn again only when the card's size or the screen's pixel ratio changes.
  const double dpr = devicePixelRatioF();
  if (cover_.isNull() || coverFor_ != size() || cover_.devicePixelRatio() != dpr) {
    coverFor_ = size();
    // Cover the card: the drawing scaled until it fills both sides.
    const QSizeF natural = Artwork::naturalSize(coverAsset_);
    const QSizeF scaled = natural.isEmpty() ? QSizeF() : natural.scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    cover_ = Artwork::render(coverAsset_, (scaled * dpr).toSize());
    cover_.setDevicePixelRatio(dpr);
  }
  return cover_;
}

void ThemeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppColorsScheme& colors = colorsOf(this);
  const QRectF box = QRectF(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  painter.save();
  painter.setClipPath(shape);
  const QImage& image = cover();
  if (image.isNull()) {
    painter.fillRect(box, QColor::fromRgba(colors.bg.surface));
  } else {
    // Anchored at the left centre.
    const QSizeF scaled = image.deviceIndependentSize();
    painter.drawImage(QRectF(0, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height()), image);
  }
  const QRectF strip(0, box.height() - kStrip, box.width(), kStrip);
  QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
  gradient.setColorAt(0, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, QColor(0, 0, 0, 184));
  painter.fillRect(strip, gradient);
  painter.setPen(Qt::white);
  painter.setFont(appFont(12, 500));
  const QRectF nameBox = strip.adjusted(12, 0, -12, 0);
  painter.drawText(nameBox, Qt::AlignCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(name_, Qt::ElideRight, int(nameBox.width())));
  painter.restore();
  const double border = selected_ ? 2 : 1;
  painter.setPen(QPen(QColor::fromRgba(selected_ ? colors.border.focus : colors.border.normal), border));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius - border / 2,
                          kRadius - border / 2);
  // Inside the selection's border, so the focused card shows whether it is chosen or not.
  paintFocusRing(painter, this, box.adjusted(3, 3, -3, -3), kRadius - 3);
}

void ThemeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!selected_ && onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    onTap_();
}

void ThemeCard::keyPressEvent(QKeyEvent* event) {
  if (!selected_ && onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) onTap_();
  else QWidget::keyPressEvent(event);
}

ThemeCardGrid::ThemeCardGrid(SettingsController& controller, QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  const QList<const ThemeDefinition*>& themes = ThemeRegistry::themes();
  for (int i = 0; i < themes.size(); ++i) {
    const QString id = themes[i]->id;
    auto* card = new ThemeCard(*themes[i], [this, &controller, id] { runReportingFailure(this, controller.setThemeId(id)); }, this);
    cards_.append(card);
    grid->addWidget(card, i / 2, i % 2);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  select(controller.state().themeId);
  connect(&controller, &SettingsController::stateChanged, this,
          [this](const SettingsState& state) { select(state.themeId); });
}

ThemeCard* ThemeCardGrid::card(const QString& themeId) const {
  for (ThemeCard* c : cards_)
    if (c->themeId() == themeId) return c;
  return nullptr;
}

void ThemeCardGrid::select(const QString& themeId) {
  if (themeId == selectedId_) return;
  selectedId_ = themeId;
  ++selectionUpdates_;
  for (ThemeCard* c : cards_) c->setSelected(c->themeId() == themeId);
}

}  // namespace app
