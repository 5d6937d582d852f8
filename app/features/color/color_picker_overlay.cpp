#include "app/features/color/color_picker_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"

namespace app {

namespace {

constexpr double kCardGap = 20;
constexpr double kCardMargin = 8;
constexpr int kCardPadding = 10;
constexpr int kReadingHeight = 88;

// One pointer region: reports hover moves and presses in surface coordinates.
class HitRegion : public QWidget {
 public:
  HitRegion(QRectF area, const ColorPickerOverlay::Handlers& handlers, QWidget* parent)
      : QWidget(parent), handlers_(handlers) {
    setGeometry(area.toAlignedRect().intersected(QRect(QPoint(0, 0), parent->size())));
    origin_ = QPointF(pos());
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (handlers_.onHover) handlers_.onHover(event->position() + origin_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (handlers_.onPick) handlers_.onPick(event->position() + origin_);
  }

 private:
  QPointF origin_;
  const ColorPickerOverlay::Handlers& handlers_;
};

}  // namespace

ColorPickerOverlay::ColorPickerOverlay(Handlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)), card_(new ColorPickerCard(this)) {
  setAttribute(Qt::WA_NoSystemBackground);
  rebuildRegions();
}

QPointF ColorPickerOverlay::cardPosition(QPointF cursor, QSizeF surface) {
  const double w = kCardWidth, h = kCardHeight;
  const double bottom = std::max(surface.height(), 16 + h);
  double x = cursor.x() + w + 28 > surface.width() ? cursor.x() - w - kCardGap : cursor.x() + kCardGap;
  // A surface narrower than the card leaves no valid range: the card then keeps to the left edge.
  x = std::max(kCardMargin, std::min(x, surface.width() - w - kCardMargin));
  const double y = std::clamp(cursor.y() - h / 2, kCardMargin, std::max(kCardMargin, bottom - h - kCardMargin));
  return {x, y};
}

QList<QRectF> ColorPickerOverlay::hitRegions(QSizeF surface, const std::optional<QRectF>& cutout) {
  const QRectF whole(QPointF(0, 0), surface);
  if (!cutout || !(cutout->left() < cutout->right()) || !(cutout->top() < cutout->bottom())) return {whole};
  const QRectF& c = *cutout;
  const QList<QRectF> bands{
      QRectF(QPointF(0, 0), QPointF(surface.width(), c.top())),
      QRectF(QPointF(0, c.bottom()), QPointF(surface.width(), surface.height())),
      QRectF(QPointF(0, c.top()), QPointF(c.left(), c.bottom())),
      QRectF(QPointF(c.right(), c.top()), QPointF(surface.width(), c.bottom())),
  };
  QList<QRectF> regions;
  for (const QRectF& band : bands) {
    const QRectF inside = band.intersected(whole);
    if (inside.width() > 0 && inside.height() > 0) regions.append(inside);
  }
  return regions;
}

void ColorPickerOverlay::setView(QImage displayImage, QPointF cursor, std::optional<ColorSample> sample,
                                 std::optional<QRectF> cutout) {
  cursor_ = cursor;
  const bool regionsChanged = cutout != cutout_;
  cutout_ = cutout;
  if (regionsChanged) rebuildRegions();
  card_->setView(displayImage, sample);
  placeCard();
}

void ColorPickerOverlay::rebuildRegions() {
  qDeleteAll(regions_);
  regions_.clear();
  for (const QRectF& area : hitRegions(QSizeF(size()), cutout_)) {
    auto* region = new HitRegion(area, handlers_, this);
    region->show();
    regions_.append(region);
  }
  card_->raise();
}

void ColorPickerOverlay::placeCard() {
  card_->adjustSize();
  card_->move(cardPosition(cursor_, QSizeF(size())).toPoint());
}

void ColorPickerOverlay::resizeEvent(QResizeEvent*) {
  rebuildRegions();
  placeCard();
}

// --- The card ---

ColorPickerCard::ColorPickerCard(QWidget* parent) : QWidget(parent), loupe_(new PrecisePixelLoupe(this)) {
  setObjectName(QStringLiteral("color-picker-card"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedWidth(int(ColorPickerOverlay::kCardWidth));
  loupe_->move(kCardPadding, kCardPadding);
  setFixedHeight(kCardPadding * 2 + kReadingHeight);
}

void ColorPickerCard::setView(const QImage& displayImage, const std::optional<ColorSample>& sample) {
  sample_ = sample;
  loupe_->setVisible(bool(sample));
  if (sample) loupe_->setView(displayImage, sample->pixelPosition);
  update();
}

void ColorPickerCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(255, 255, 255, 26), 1));
  p.setBrush(QColor(0xE6151820));
  p.drawRoundedRect(panel, 12, 12);
  const QRectF inner = QRectF(rect()).adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
  if (!sample_) {
    p.setFont(appFont(12));
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(inner, Qt::AlignCenter, QStringLiteral("正在读取桌面像素…"));
    return;
  }
  // The values beside the loupe: swatch and HEX, then RGB, HSL and HSV.
  const double left = inner.left() + PrecisePixelLoupe::kSize + 10;
  const QRectF swatch(left, inner.top() + 2, 18, 18);
  p.setPen(QPen(QColor(255, 255, 255, 51), 1));
  p.setBrush(QColor::fromRgba(sample_->argb));
  p.drawRoundedRect(swatch, 4, 4);
  p.setFont(appFont(13, 700));
  p.setPen(Qt::white);
  p.drawText(QRectF(swatch.right() + 7, swatch.top(), inner.right() - swatch.right() - 7, 18),
             Qt::AlignLeft | Qt::AlignVCenter, sample_->hex());
  p.setFont(appFont(10));
  p.setPen(QColor(255, 255, 255, 191));
  double y = swatch.bottom() + 7;
  for (const QString& line : {sample_->rgb(), sample_->hsl(), sample_->hsv()}) {
    p.drawText(QRectF(left, y, inner.right() - left, 14), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += 15;
  }
}

// --- The loupe ---

PrecisePixelLoupe::PrecisePixelLoupe(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("color-picker-loupe"));
  setFixedSize(kSize, kSize);
}

QRect PrecisePixelLoupe::sourceWindow(QSize image, QPointF pixel) {
  const int cx = std::clamp(int(std::floor(pixel.x())), 0, std::max(0, image.width() - 1));
  const int cy = std::clamp(int(std::floor(pixel.y())), 0, std::max(0, image.height() - 1));
  const int left = std::clamp(cx - 5, 0, std::max(image.width() - kWindow, 0));
  const int top = std::clamp(cy - 5, 0, std::max(image.height() - kWindow, 0));
  return {left, top, std::clamp(kWindow, 1, std::max(1, image.width())), std::clamp(kWindow, 1, std::max(1, image.height()))};
}

QRectF PrecisePixelLoupe::centreCell(QSize image, QPointF pixel, QSizeF box) {
  const QRect window = sourceWindow(image, pixel);
  const int cx = std::clamp(int(std::floor(pixel.x())), 0, std::max(0, image.width() - 1));
  const int cy = std::clamp(int(std::floor(pixel.y())), 0, std::max(0, image.height() - 1));
  const double cellW = box.width() / window.width(), cellH = box.height() / window.height();
  return {(cx - window.left()) * cellW, (cy - window.top()) * cellH, cellW, cellH};
}

void PrecisePixelLoupe::setView(const QImage& displayImage, QPointF pixel) {
  if (displayImage.cacheKey() == image_.cacheKey() && pixel == pixel_) return;
  image_ = displayImage;
  pixel_ = pixel;
  update();
}

void PrecisePixelLoupe::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box(rect());
  QPainterPath clip;
  clip.addRoundedRect(box, 9, 9);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(clip);
  p.fillRect(box, QColor(0xFF15171B));
  if (!image_.isNull()) {
    const QRect window = sourceWindow(image_.size(), pixel_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(box, image_, QRectF(window));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(centreCell(image_.size(), pixel_, box.size()));
  }
  p.setClipping(false);
  p.setPen(QPen(QColor(255, 255, 255, 56), 0));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8.25, 8.25);
}

}  // namespace app
