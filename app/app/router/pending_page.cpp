#include "app/app/router/pending_page.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

PendingPage::PendingPage(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {
  setAccessibleName(title_);
}

void PendingPage::paintEvent(QPaintEvent*) {
  const AppColorsScheme& c = colorsOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const QRectF heading(24, 12, width() - 48, 32);
  p.setFont(headlineFont(18, 600));
  p.setPen(QColor::fromRgba(c.text.primary));
  p.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, title_);

  const QRectF card(16, heading.bottom() + 16, width() - 32, 132);
  QPainterPath outline;
  outline.addRoundedRect(card, 14, 14);
  p.fillPath(outline, QColor::fromRgba(c.bg.card));
  p.setPen(QPen(QColor::fromRgba(c.border.hairline), 1));
  p.drawPath(outline);

  p.setFont(appFont(14, 600));
  p.setPen(QColor::fromRgba(c.text.emphasis));
  p.drawText(card.adjusted(24, 36, -24, -card.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
             QStringLiteral("此页面尚未就绪"));
  p.setFont(appFont(12));
  p.setPen(QColor::fromRgba(c.text.secondary));
  p.drawText(card.adjusted(24, card.height() / 2 + 6, -24, -24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("它会在后续版本中提供"));
}

}  // namespace app
