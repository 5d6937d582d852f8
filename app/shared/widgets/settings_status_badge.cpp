#include "app/shared/widgets/settings_status_badge.h"

#include <QPainter>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

SettingsStatusBadge::SettingsStatusBadge(QString label, SettingsStatusKind kind, std::optional<double> minWidth,
                                         QWidget* parent)
    : QWidget(parent), label_(std::move(label)), kind_(kind), minWidth_(minWidth) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(label_);
}

void SettingsStatusBadge::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label_);
  updateGeometry();
  update();
}

void SettingsStatusBadge::setKind(SettingsStatusKind kind) {
  kind_ = kind;
  update();
}

std::pair<QColor, QColor> SettingsStatusBadge::colors() const {
  const AppColorsScheme& c = colorsOf(this);
  auto pair = [](QRgb fill, QRgb text) { return std::pair{QColor::fromRgba(fill), QColor::fromRgba(text)}; };
  switch (kind_) {
    case SettingsStatusKind::current: return pair(c.nav.selectedBackground, c.brand.primary);
    case SettingsStatusKind::ready: return pair(c.brand.successSoft, c.brand.successText);
    case SettingsStatusKind::downloading: return pair(c.brand.infoSoft, c.brand.infoText);
    case SettingsStatusKind::failed: return pair(c.brand.dangerSoft, c.brand.danger);
    case SettingsStatusKind::neutral: return pair(c.bg.muted, c.text.secondary);
  }
  return pair(c.bg.muted, c.text.secondary);
}

QSize SettingsStatusBadge::sizeHint() const {
  const QFontMetricsF metrics(appFont(11, 600));
  const double w = std::max(metrics.horizontalAdvance(label_) + 16, minWidth_.value_or(0));
  return {int(std::ceil(w)), int(std::ceil(metrics.height() + 6))};
}

void SettingsStatusBadge::paintEvent(QPaintEvent*) {
  const auto [fill, text] = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  painter.setFont(appFont(11, 600));
  painter.setPen(text);
  const Qt::Alignment align = minWidth_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
  painter.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), int(align), label_);
}

}  // namespace app
