#include "app/features/history/history_card.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/capture/image_file_job.h"
#include "app/core/history/history_color_search.h"
#include "app/features/history/history_page_rules.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr double kRadius = 12;
constexpr double kBandHeight = 70;

double opacityOf(const QWidget* widget) {
  const auto* environment = ViewEnvironment::of(widget);
  return environment && environment->toolWindowOpacity() ? *environment->toolWindowOpacity() : 1.0;
}

QColor alpha(QRgb rgb, double a) {
  QColor c = QColor::fromRgba(rgb);
  c.setAlphaF(float(c.alphaF() * a));
  return c;
}

std::optional<QString> thumbnailOf(const HistoryRecord& record) {
  for (const auto& asset : record.assets) {
    if (asset.role == HistoryAssetRole::thumbnail && asset.path) return asset.path;
  }
  return std::nullopt;
}

// The kind's stand-in when there is no thumbnail: a glyph where one fits, a short mark otherwise.
void paintKindIcon(QPainter& p, HistoryRecordKind kind, const QRectF& box, double opacity) {
  switch (kind) {
    case HistoryRecordKind::capture:
    case HistoryRecordKind::annotation:
      paintGlyph(p, AppGlyph::image, box, alpha(0x8CFFFFFF, opacity));
      return;
    case HistoryRecordKind::ocr: {
      const QColor c = alpha(0xFF9FC3EA, opacity);
      p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
      const QRectF r = box.adjusted(4, 4, -4, -4);
      const double l = r.width() * 0.28;
      p.drawPolyline(QPolygonF{r.topLeft() + QPointF(0, l), r.topLeft(), r.topLeft() + QPointF(l, 0)});
      p.drawPolyline(QPolygonF{r.topRight() - QPointF(l, 0), r.topRight(), r.topRight() + QPointF(0, l)});
      p.drawPolyline(QPolygonF{r.bottomLeft() - QPointF(0, l), r.bottomLeft(), r.bottomLeft() + QPointF(l, 0)});
      p.drawPolyline(QPolygonF{r.bottomRight() - QPointF(l, 0), r.bottomRight(), r.bottomRight() - QPointF(0, l)});
      for (int i = 1; i <= 3; ++i) {
        const double y = r.top() + r.height() * i / 4.0;
        p.drawLine(QPointF(r.left() + l, y), QPointF(r.right() - l, y));
      }
      return;
    }
    case HistoryRecordKind::translation: {
      QFont f = p.font();
      f.setPixelSize(int(box.height() * 0.7));
      f.setBold(true);
      p.setFont(f);
      p.setPen(alpha(0xFFA8C9FB, opacity));
      p.drawText(box, Qt::AlignCenter, QStringLiteral("文A"));
      return;
    }
    case HistoryRecordKind::color: {
      const QColor c = alpha(0xFFA8C9FB, opacity);
      p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      const QRectF r = box.adjusted(6, 6, -6, -6);
      p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.center().x() + 4, r.center().y() - 4));
      p.setBrush(c);
      p.drawEllipse(QRectF(r.right() - r.width() * 0.42, r.top(), r.width() * 0.42, r.height() * 0.42));
      return;
    }
  }
}

}  // namespace

HistoryCard::HistoryCard(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth + 2 * kGrowMargin, kHeight + 2 * kGrowMargin);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString());
  grow_.setDuration(120);
  grow_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toDouble();
    update();
  });
}

void HistoryCard::setRecord(const HistoryRecord& record, bool selected, bool editing, const QString& queryText,
                            bool semanticIndexing) {
  const bool sameRecord = record_.id == record.id && record_.updatedAt == record.updatedAt;
  record_ = record;
  selected_ = selected;
  editing_ = editing;
  queryText_ = queryText;
  semanticIndexing_ = semanticIndexing;
  if (editing_) setHovered(false);
  setAccessibleName(accessibleLabel());
  if (!sameRecord) loadThumbnail();
  update();
}

bool HistoryCard::showsIndexingBadge() const {
  return semanticIndexing_ && record_.kind != HistoryRecordKind::color && record_.semanticStatus != QLatin1String("ready");
}

QString HistoryCard::accessibleLabel() const { return historyKindLabel(record_.kind) + QStringLiteral("：") + record_.title; }

void HistoryCard::loadThumbnail() {
  thumbnail_ = QImage();
  const auto path = record_.kind == HistoryRecordKind::color ? std::nullopt : thumbnailOf(record_);
  thumbnailPath_ = path.value_or(QString());
  if (thumbnailPath_.isEmpty()) return;
  // Decoded off the GUI thread; a reply for a path the card no longer shows is dropped.
  QCoro::connect(decodeImageAsync(thumbnailPath_), this, [this, wanted = thumbnailPath_](QImage image) {
    if (wanted == thumbnailPath_) thumbnail_ = std::move(image);
    update();
  });
}

void HistoryCard::setHovered(bool hovered) {
  hovered = hovered && !editing_;
  if (hovered == hovered_) return;
  hovered_ = hovered;
  const double target = hovered ? 1.02 : 1.0;
  grow_.stop();
  if (animationsDisabledFor(this)) {
    scale_ = target;
    update();
    return;
  }
  grow_.setStartValue(scale_);
  grow_.setEndValue(target);
  grow_.start();
}

void HistoryCard::enterEvent(QEnterEvent*) { setHovered(true); }
void HistoryCard::leaveEvent(QEvent*) { setHovered(false); }

void HistoryCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped(record_.id);
}

void HistoryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& colors = colorsOf(this);
  const QColor accent = QColor::fromRgba(chromeOf(this).accent);
  const double opacity = opacityOf(this);
  const QRectF card(kGrowMargin, kGrowMargin, kWidth, kHeight);
  p.translate(card.center());
  p.scale(scale_, scale_);
  p.translate(-card.center());

  if (hovered_) {
    for (int i = 3; i >= 1; --i) {  // a soft glow: widening strokes of fading accent
      QColor glow = accent;
      glow.setAlphaF(0.22f / float(i + 1));
      p.setPen(QPen(glow, 2.0 * i + 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(card.adjusted(-i, -i, i, i), kRadius + i, kRadius + i);
    }
  }
  QPainterPath shape;
  shape.addRoundedRect(card, kRadius, kRadius);
  p.fillPath(shape, alpha(colors.bg.surface, opacity));
  p.save();
  p.setClipPath(shape);
  const bool swatches = record_.kind == HistoryRecordKind::color && !record_.colorArgbValues().empty();
  if (swatches) {
    paintColours(p, card);
  } else {
    const QRectF band(card.left(), card.top(), card.width(), kBandHeight);
    paintPreview(p, band, opacity);
    QFont title = font();
    title.setPixelSize(12);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(QColor::fromRgba(colors.text.primary));
    const QRectF titleBox(card.left() + 10, band.bottom() + 8, card.width() - 20, 16);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(record_.title, Qt::ElideRight, int(titleBox.width())));
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(QColor::fromRgba(colors.text.secondary));
    const QRectF summaryBox(card.left() + 10, titleBox.bottom() + 2, card.width() - 20, 14);
    p.drawText(summaryBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(record_.summary(), Qt::ElideRight, int(summaryBox.width())));
    const QString kind = historyKindLabel(record_.kind);
    const QFontMetrics fm(small);
    const QRectF chip(card.left() + 10, card.bottom() - 24, fm.horizontalAdvance(kind) + 12, 16);
    p.setPen(QPen(QColor::fromRgba(colors.border.normal), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(chip, 5, 5);
    p.setPen(QColor::fromRgba(colors.text.secondary));
    p.drawText(chip, Qt::AlignCenter, kind);
    p.drawText(QRectF(chip.right() + 6, chip.top(), card.right() - 10 - chip.right() - 6, chip.height()),
               Qt::AlignRight | Qt::AlignVCenter, cardTime(record_.createdAt));
  }
  if (showsIndexingBadge()) {
    QFont badgeFont = font();
    badgeFont.setPixelSize(9);
    p.setFont(badgeFont);
    const QString text = QStringLiteral("索引中");
    const QFontMetrics fm(badgeFont);
    const QRectF badge(card.right() - 8 - fm.horizontalAdvance(text) - 10, card.top() + 8, fm.horizontalAdvance(text) + 10, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(QColor::fromRgba(0xFFFCD34D));
    p.drawText(badge, Qt::AlignCenter, text);
  }
  p.restore();
  if (editing_) {
    const QRectF box(card.left() + 12, card.top() + 12, 15, 15);
    p.setPen(QPen(selected_ ? accent : QColor(255, 255, 255, 200), 1.2));
    p.setBrush(selected_ ? accent : QColor(0, 0, 0, 90));
    p.drawRoundedRect(box, 3, 3);
    if (selected_) paintGlyph(p, AppGlyph::check, box.adjusted(1, 1, -1, -1), Qt::white);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(selected_ ? QPen(accent, 1.5) : QPen(QColor::fromRgba(0x26FFFFFF), 1));
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void HistoryCard::paintPreview(QPainter& p, const QRectF& band, double opacity) {
  p.fillRect(band, alpha(0xFF30343B, opacity));
  if (!thumbnail_.isNull()) {
    const QSizeF scaled = QSizeF(thumbnail_.size()).scaled(band.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(band.center().x() - scaled.width() / 2, band.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    p.save();
    p.setClipRect(band);
    p.setOpacity(opacity);
    p.drawImage(target, thumbnail_);
    p.restore();
    return;
  }
  paintKindIcon(p, record_.kind, QRectF(band.center().x() - 17, band.center().y() - 17, 34, 34), opacity);
}

void HistoryCard::paintColours(QPainter& p, const QRectF& card) {
  const auto colours = record_.colorArgbValues();
  const auto matches = queryText_.isEmpty() ? std::vector<HistoryColorSearch::Match>{}
                                            : HistoryColorSearch::matches(record_, queryText_);
  const std::uint32_t shown = matches.empty() ? colours.front() : matches.front().argb;
  const QRectF swatch(card.left() + 10, card.top() + 10, card.width() - 20, 78);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(shown));
  p.drawRoundedRect(swatch, 8, 8);
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(QColor::fromRgba(colorsOf(this).text.primary));
  p.drawText(QRectF(card.left() + 10, swatch.bottom() + 6, card.width() - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
             HistoryColorSearch::hexFor(shown));
  const double dot = 12;
  double x = card.left() + 10;
  const double y = card.bottom() - 10 - dot;
  for (size_t i = 0; i < colours.size() && x + dot <= card.right() - 10; ++i, x += dot + 5) {
    const bool marked = std::any_of(matches.begin(), matches.end(), [&](const auto& m) { return m.argb == colours[i]; });
    p.setBrush(QColor::fromRgba(colours[i]));
    p.setPen(marked ? QPen(QColor::fromRgba(chromeOf(this).accent), 2) : QPen(QColor(255, 255, 255, 60), 1));
    p.drawEllipse(QRectF(x, y, dot, dot));
  }
  setToolTip(QStringLiteral("%1 · %2 个颜色 · %3").arg(record_.title).arg(colours.size()).arg(cardTime(record_.createdAt)));
}

}  // namespace app
