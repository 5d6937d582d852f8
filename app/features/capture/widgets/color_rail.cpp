#include "app/features/capture/widgets/color_rail.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/core/annotation/color_sample.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/glass_backdrop.h"

namespace app {

namespace {

constexpr int kPadding = 10;
constexpr int kBottomPadding = 9;
constexpr int kRowHeight = 76;
constexpr int kSummaryWidth = 86;
constexpr int kParamsGap = 9;
constexpr int kParamLine = 13;
constexpr int kParamsHeight = 4 * kParamLine + 8;
constexpr double kMagnification = 5;

long r(double v) { return std::lround(v); }

// "left, top, width x height", each rounded.
QString selectionText(const QRectF& s) {
  return QStringLiteral("%1, %2, %3 x %4")
      .arg(r(s.left()))
      .arg(r(s.top()))
      .arg(r(s.right() - s.left()))
      .arg(r(s.bottom() - s.top()));
}

}  // namespace

std::optional<ColorRailSample> ColorRailSample::of(const QImage& bitmap, QSizeF surface, QPointF cursor, QRectF selection) {
  if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) return std::nullopt;
  ColorRailSample s;
  // The picker's floor, so the rail never names the neighbouring pixel of what a pick reads.
  s.pixel = ColorSample::pixelAt(bitmap.size(), cursor, surface);
  s.color = bitmap.pixel(s.pixel);
  s.hex = ColorSample::hexOf(s.color);
  s.rgb = QStringLiteral("%1, %2, %3").arg(qRed(s.color)).arg(qGreen(s.color)).arg(qBlue(s.color));
  const ColorHslHsv hsl = ColorHslHsv::of(s.color);
  s.hsl = QStringLiteral("%1deg, %2%, %3%").arg(hsl.hue).arg(hsl.hslSaturation).arg(hsl.lightness);
  s.cursor = cursor;
  s.selection = selection;
  return s;
}

QString ColorRailSample::clipboardText() const {
  return QStringList{
      QStringLiteral("HEX: ") + hex,
      QStringLiteral("RGB: ") + rgb,
      QStringLiteral("HSL: ") + hsl,
      QStringLiteral("Cursor: x=%1, y=%2").arg(r(cursor.x())).arg(r(cursor.y())),
      QStringLiteral("Pixel: x=%1, y=%2").arg(pixel.x()).arg(pixel.y()),
      QStringLiteral("Selection: x=%1, y=%2, w=%3, h=%4")
          .arg(r(selection.left()))
          .arg(r(selection.top()))
          .arg(r(selection.right() - selection.left()))
          .arg(r(selection.bottom() - selection.top())),
  }.join(QLatin1Char('\n'));
}

ColorRail::ColorRail(Handlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)), backdrop_(new GlassBackdropCache(this, 16)) {
  setObjectName(QStringLiteral("color-rail"));
  setFixedSize(kWidth, kPadding + kRowHeight + kParamsGap + kParamsHeight + kBottomPadding);
}

void ColorRail::setView(QImage bitmap, QSizeF surface, QPointF cursor, QRectF selection) {
  bitmap_ = std::move(bitmap);
  surface_ = surface;
  cursor_ = cursor;
  selection_ = selection;
  sample_ = ColorRailSample::of(bitmap_, surface_, cursor_, selection_);
  setCursor(sample_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

QRectF ColorRail::closeButtonRect() const {
  const double summaryLeft = width() - kPadding - kSummaryWidth;
  return {summaryLeft + kSummaryWidth - 22, double(kPadding), 22, 22};
}

void ColorRail::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (closeButtonRect().contains(event->position())) {
    if (handlers_.onClose) handlers_.onClose();
    return;
  }
  if (sample_ && handlers_.onCopy) handlers_.onCopy(*sample_);
}

void ColorRail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  // Frosted like the overlay's other panels.
  backdrop_->paint(p, panel);
  p.setPen(QPen(QColor(255, 255, 255, 31), 1));
  p.setBrush(QColor(0xF21E1E1E));
  p.drawPath(panel);
  const double loupeWidth = width() - 2 * kPadding - 10 - kSummaryWidth;
  paintMagnifier(p, QRectF(kPadding, kPadding, loupeWidth, kRowHeight));
  paintSummary(p, QRectF(width() - kPadding - kSummaryWidth, kPadding, kSummaryWidth, kRowHeight));
  paintParams(p, QRectF(kPadding, kPadding + kRowHeight + kParamsGap, width() - 2 * kPadding, kParamsHeight));
}

void ColorRail::paintMagnifier(QPainter& p, const QRectF& box) const {
  p.save();
  QPainterPath oval;
  oval.addEllipse(box);
  p.setClipPath(oval);
  p.fillRect(box, QColor(0xFF15171B));
  if (!bitmap_.isNull() && surface_.width() > 0 && surface_.height() > 0) {
    const double fx = std::clamp(cursor_.x() / surface_.width(), 0.0, 1.0);
    const double fy = std::clamp(cursor_.y() / surface_.height(), 0.0, 1.0);
    // The image stretched over the box, scaled 5x about the cursor's relative point.
    const QPointF anchor(box.left() + fx * box.width(), box.top() + fy * box.height());
    p.translate(anchor);
    p.scale(kMagnification, kMagnification);
    p.translate(-anchor);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, bitmap_);
  }
  p.restore();
  p.setPen(QPen(Qt::white, 1));
  const QPointF c = box.center();
  p.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() + 10, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() + 10));
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box.adjusted(1, 1, -1, -1));
}

void ColorRail::paintSummary(QPainter& p, const QRectF& box) const {
  const QRectF close = closeButtonRect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 20));
  p.drawRoundedRect(close, 6, 6);
  paintGlyph(p, AppGlyph::close, close.adjusted(5, 5, -5, -5), QColor(255, 255, 255, 204));
  const QRectF swatch(box.left(), box.bottom() - 36, 16, 16);
  if (!sample_) {
    p.setFont(appFont(11));
    p.setPen(QColor(255, 255, 255, 179));
    p.drawText(QRectF(box.left(), box.bottom() - 40, box.width(), 40), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("正在读取像素…"));
    return;
  }
  p.setPen(QPen(QColor(255, 255, 255, 51), 1));
  p.setBrush(QColor::fromRgba(sample_->color));
  p.drawRoundedRect(swatch, 3, 3);
  const QFont hexFont = appFont(12, 700);
  p.setFont(hexFont);
  p.setPen(Qt::white);
  const QRectF hexBox(swatch.right() + 5, swatch.top() - 2, box.right() - swatch.right() - 5, 20);
  p.drawText(hexBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(hexFont).elidedText(sample_->hex, Qt::ElideRight, int(hexBox.width())));
  p.setFont(appFont(10));
  p.setPen(QColor(255, 255, 255, 179));
  p.drawText(QRectF(box.left(), swatch.bottom() + 3, box.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("X %1  Y %2").arg(r(cursor_.x())).arg(r(cursor_.y())));
}

void ColorRail::paintParams(QPainter& p, const QRectF& box) const {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 102));
  p.drawRoundedRect(box, 7, 7);
  const QString reading = QStringLiteral("…");
  const QList<QPair<QString, QString>> lines{
      {QStringLiteral("RGB"), sample_ ? sample_->rgb : reading},
      {QStringLiteral("HSL"), sample_ ? sample_->hsl : reading},
      {QStringLiteral("PX"), sample_ ? QStringLiteral("%1, %2").arg(sample_->pixel.x()).arg(sample_->pixel.y()) : reading},
      {QStringLiteral("SEL"), selectionText(selection_)},
  };
  const QFont font = appFont(9);
  p.setFont(font);
  double y = box.top() + 4;
  for (const auto& [label, value] : lines) {
    p.setPen(QColor(255, 255, 255, 128));
    p.drawText(QRectF(box.left() + 8, y, 28, kParamLine), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.setPen(QColor(255, 255, 255, 230));
    const QRectF valueBox(box.left() + 36, y, box.width() - 44, kParamLine);
    p.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(value, Qt::ElideRight, int(valueBox.width())));
    y += kParamLine;
  }
}

}  // namespace app
