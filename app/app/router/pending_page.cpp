#include "app/app/router/pending_page.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

// The note: a card saying the page is not ready yet.
class PendingNote : public QWidget {
 public:
  PendingNote() {
    setFixedHeight(132);
    setAccessibleName(QStringLiteral("此页面尚未就绪"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorsScheme& c = colorsOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, 12, 12);
    p.fillPath(outline, QColor::fromRgba(c.bg.card));
    p.setPen(QPen(QColor::fromRgba(c.divider.normal), 1));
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
};

}  // namespace

PendingPage::PendingPage(QString title, QWidget* parent)
    : SettingsPageShell(title, {new PendingNote}, {}, nullptr, parent), title_(std::move(title)) {
  setAccessibleName(title_);
}

}  // namespace app
