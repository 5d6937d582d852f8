#include "app/features/settings/models/translation_profile_badge.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QFont badgeFont() { return appFont(11, 600); }

}  // namespace

TranslationProfileBadge::TranslationProfileBadge(TranslationQualityProfile profile, std::function<void()> onTap,
                                                 QWidget* parent)
    : QWidget(parent), profile_(profile), onTap_(std::move(onTap)) {
  setToolTip(QStringLiteral("查看支持语言"));
  setAccessibleName(QStringLiteral("查看") + text() + QStringLiteral("模型支持语言"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TranslationProfileBadge::text() const {
  return profile_ == TranslationQualityProfile::professional ? QStringLiteral("专业") : QStringLiteral("常规");
}

QSize TranslationProfileBadge::sizeHint() const {
  const QFontMetricsF metrics(badgeFont());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 12, 18);
}

void TranslationProfileBadge::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  const bool professional = profile_ == TranslationQualityProfile::professional;
  const QColor foreground = QColor::fromRgba(professional ? colors.brand.primary : colors.text.secondary);
  const QColor background = QColor::fromRgba(professional ? withAlpha(colors.brand.primary, 0.12) : colors.bg.muted);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  painter.setPen(foreground);
  painter.setFont(badgeFont());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

void TranslationProfileBadge::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace app
