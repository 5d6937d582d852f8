#include "app/shared/widgets/app_feedback_notice_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/cubic_timing.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kShadowMargin = 14;  // room around the card for its shadow
constexpr int kTextPadX = 14;
constexpr int kTextPadY = 9;
constexpr double kLineHeight = 1.35;

QRgb toneRgb(const AppColorsScheme& colors, AppFeedbackTone tone) {
  switch (tone) {
    case AppFeedbackTone::info: return colors.brand.primary;
    case AppFeedbackTone::success: return colors.brand.success;
    case AppFeedbackTone::warning: return colors.brand.warning;
    case AppFeedbackTone::error: return colors.brand.danger;
  }
  return colors.brand.primary;
}

}  // namespace

AppFeedbackNoticeView::AppFeedbackNoticeView(const AppFeedbackNotice& notice, QWidget* parent)
    : QWidget(parent), notice_(notice), hasAction_(!notice.actionLabel.isEmpty() && notice.onAction) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without an action the notice lets every click through to the content beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents, !hasAction_);
  setAccessibleName(notice_.message);
  setAccessibleDescription(QStringLiteral("live region"));
  measure_ = new TextBlock(notice_.message, messageFont(), {}, this);
  measure_->setMaxLines(2);
  measure_->setLineHeight(kLineHeight);
  measure_->hide();
  animation_.setDuration(140);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    presence_ = v.toDouble();
    update();
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    if (leaving_) deleteLater();
  });
  animation_.start();
}

QFont AppFeedbackNoticeView::messageFont() const { return appFont(13); }

int AppFeedbackNoticeView::actionWidth() const {
  if (!hasAction_) return 0;
  return QFontMetrics(appFont(12, 500)).horizontalAdvance(notice_.actionLabel) + 16 + 8;
}

int AppFeedbackNoticeView::messageWidth(int cardWidth) const {
  return std::max(1, cardWidth - 4 - 2 * kTextPadX - actionWidth());
}

QSize AppFeedbackNoticeView::sizeFor(int available) const {
  const QFontMetricsF metrics(messageFont());
  const int natural = int(std::ceil(metrics.horizontalAdvance(notice_.message))) + 4 + 2 * kTextPadX + actionWidth() + 1;
  const int cardWidth = std::min({kMaxWidth, natural, available});
  const int textHeight = measure_->heightForWidth(messageWidth(cardWidth));
  const int cardHeight = std::max(kStripeHeight, textHeight + 2 * kTextPadY);
  return {cardWidth + 2 * kShadowMargin, cardHeight + 2 * kShadowMargin};
}

QStringList AppFeedbackNoticeView::messageLines() const {
  return measure_->linesForWidth(messageWidth(int(cardRect().width())));
}

QRectF AppFeedbackNoticeView::cardRect() const {
  return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

QRect AppFeedbackNoticeView::actionRect() const {
  if (!hasAction_) return {};
  const QRectF card = cardRect();
  const int w = actionWidth() - 8;
  return QRect(int(card.right()) - 8 - w, int(card.center().y()) - 14, w, 28);
}

QColor AppFeedbackNoticeView::toneColor() const { return QColor::fromRgba(toneRgb(colorsOf(this), notice_.tone)); }

void AppFeedbackNoticeView::setBackdrop(QImage backdrop) {
  backdrop_ = std::move(backdrop);
  update();
}

void AppFeedbackNoticeView::leave() {
  if (leaving_) return;
  leaving_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  animation_.stop();
  animation_.setDuration(180);
  animation_.setStartValue(presence_);
  animation_.setEndValue(0.0);
  animation_.start();
}

void AppFeedbackNoticeView::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  const bool dark = isDarkTheme(this);
  const QColor fill = dark ? QColor::fromRgba(0xE8162236) : QColor::fromRgba(colors.bg.elevated);
  const QColor textColor = dark ? QColor::fromRgba(0xFFF0F3F9) : QColor::fromRgba(colors.text.body);
  const QColor tone = toneColor();

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double eased = easeOutCubicCurve(presence_);
  painter.setOpacity(std::clamp(presence_, 0.0, 1.0));
  const double scale = 0.96 + 0.04 * eased;
  const QPointF centre = QRectF(rect()).center();
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);

  const QRectF card = cardRect();
  QPainterPath shape;
  shape.addRoundedRect(card, kCardRadius, kCardRadius);
  shadow_.paint(painter, card, kCardRadius, QColor::fromRgba(0x40060E1B), QPointF(0, 4), 12);
  if (!backdrop_.isNull()) {
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(card, backdrop_);
    painter.restore();
  }
  painter.fillPath(shape, fill);

  // Stripe at the left, clipped by the card's rounded corner.
  painter.save();
  painter.setClipPath(shape);
  painter.fillRect(QRectF(card.left(), card.center().y() - kStripeHeight / 2.0, 4, kStripeHeight), tone);
  painter.restore();

  QColor border = tone;
  border.setAlphaF(0.34f);
  painter.setPen(QPen(border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

  const QFont font = messageFont();
  painter.setFont(font);
  painter.setPen(textColor);
  const int textWidth = messageWidth(int(card.width()));
  const QStringList lines = measure_->linesForWidth(textWidth);
  const double advance = kLineHeight * font.pixelSize();
  double y = card.center().y() - lines.size() * advance / 2;
  for (const QString& line : lines) {
    painter.drawText(QRectF(card.left() + 4 + kTextPadX, y, textWidth, advance), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    y += advance;
  }
  if (hasAction_) {
    painter.setFont(appFont(12, 500));
    painter.setPen(tone);
    painter.drawText(actionRect(), Qt::AlignCenter, notice_.actionLabel);
  }
}

void AppFeedbackNoticeView::mouseReleaseEvent(QMouseEvent* event) {
  if (hasAction_ && !leaving_ && actionRect().contains(event->position().toPoint())) emit actionTriggered();
}

}  // namespace app
