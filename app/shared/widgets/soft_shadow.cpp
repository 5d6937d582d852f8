#include "app/shared/widgets/soft_shadow.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/shared/widgets/banded_paint.h"

namespace app {
namespace {

// One box blur pass of radius r along rows (horizontal) or columns, on premultiplied ARGB.
void boxPass(QImage& image, int r, bool horizontal) {
  if (r <= 0) return;
  const int w = image.width(), h = image.height();
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  std::vector<QRgb> line(length);
  // Addressed once: scanLine() per pixel checks for a detach every time.
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
  const qsizetype lineStep = horizontal ? stride : 1, step = horizontal ? 1 : stride;
  auto pixel = [&](int lineIndex, int i) -> QRgb& { return pixels[lineIndex * lineStep + i * step]; };
  const int window = 2 * r + 1;
  // A sum is at most 255 · window; below a window of 4096 the multiply and shift give its
  // quotient exactly (sum · rounding error < 2^32), for four divisions a pixel.
  const quint64 reciprocal = (quint64(1) << 32) / quint64(window) + 1;
  const bool multiply = window < 4096;
  auto divide = [&](long sum) { return multiply ? int((quint64(sum) * reciprocal) >> 32) : int(sum / window); };
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i) line[i] = pixel(l, i);
    long sa = 0, sr = 0, sg = 0, sb = 0;
    auto add = [&](int i, int sign) {
      if (i < 0 || i >= length) return;
      const QRgb c = line[i];
      sa += sign * qAlpha(c);
      sr += sign * qRed(c);
      sg += sign * qGreen(c);
      sb += sign * qBlue(c);
    };
    for (int i = -r; i <= r; ++i) add(i, 1);
    for (int i = 0; i < length; ++i) {
      pixel(l, i) = qRgba(divide(sr), divide(sg), divide(sb), divide(sa));
      add(i - r, -1);
      add(i + r + 1, 1);
    }
  }
}

// Three box passes approximate a Gaussian; each box has the width that matches the variance.
int boxRadius(double sigma) { return std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0))); }

}  // namespace

void blurImage(QImage& image, double sigma) {
  if (sigma <= 0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int r = boxRadius(sigma);
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(image, r, true);
    boxPass(image, r, false);
  }
}

namespace {

struct ShadowKey {
  QSizeF size;
  double radius;
  QRgb color;
  double blur;
  qreal dpr;
  bool operator==(const ShadowKey&) const = default;
};

// The shadows drawn last, shared by every painter: a dialog opened again (a failure shown after
// each reply) finds its shadow blurred already.
class RecentShadows {
 public:
  const QImage* find(const ShadowKey& key) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
  }
  void add(const ShadowKey& key, const QImage& image) {
    if (entries_.size() >= kKept) entries_.erase(entries_.begin());
    entries_.emplace_back(key, image);
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::vector<std::pair<ShadowKey, QImage>> entries_;
};

RecentShadows& recentShadows() {
  static RecentShadows shadows;
  return shadows;
}

// The blurred shape grown by `extra` device pixels: its middle column and row repeated.
QImage stretched(const QImage& piece, QSize extra, int middleColumn, int middleRow) {
  if (extra.width() <= 0 && extra.height() <= 0) return piece;
  QImage out(piece.size() + extra, QImage::Format_ARGB32_Premultiplied);
  const int pieceWidth = piece.width();
  for (int y = 0; y < out.height(); ++y) {
    const int from = y <= middleRow ? y : std::max(middleRow, y - extra.height());
    const auto* source = reinterpret_cast<const QRgb*>(piece.constScanLine(from));
    auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
    std::copy_n(source, middleColumn, target);
    std::fill_n(target + middleColumn, extra.width() + 1, source[middleColumn]);
    std::copy(source + middleColumn + 1, source + pieceWidth, target + middleColumn + 1 + extra.width());
  }
  return out;
}

}  // namespace

void BoxShadowPainter::paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
                             const QPointF& offset, double blur) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  if (image_.isNull() || size_ != rect.size() || radius_ != cornerRadius || color_ != color || blur_ != blur ||
      dpr_ != dpr) {
    const double sigma = (blur * 0.57735 + 0.5) * dpr;
    margin_ = std::ceil(sigma / dpr * 3);
    const ShadowKey key{rect.size(), cornerRadius, color.rgba(), blur, dpr};
    if (const QImage* known = recentShadows().find(key)) {
      image_ = *known;
    } else {
      // A pixel this far from both corners of a side sees only the straight side through the blur.
      const double reach = 3.0 * boxRadius(sigma) + 1;
      const double smallest = 2 * (std::ceil(cornerRadius * dpr) + reach) + 1;
      const QSizeF full = rect.size() * dpr;
      const QSizeF shape(std::min(full.width(), smallest), std::min(full.height(), smallest));
      const QSizeF border(2 * margin_ * dpr, 2 * margin_ * dpr);
      QImage piece((shape + border).toSize(), QImage::Format_ARGB32_Premultiplied);
      piece.fill(Qt::transparent);
      {
        QPainter p(&piece);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        paintInBands(p, QRectF(piece.rect()), [&] {
          p.drawRoundedRect(QRectF(QPointF(margin_ * dpr, margin_ * dpr), shape), cornerRadius * dpr, cornerRadius * dpr);
        });
      }
      blurImage(piece, sigma);
      // Assembled once here: a scaled draw of the pieces at every paint waits for Qt's paint threads.
      const QPointF middle = QPointF(margin_ * dpr, margin_ * dpr) + QPointF(shape.width(), shape.height()) / 2;
      image_ = stretched(piece, (full + border).toSize() - piece.size(), int(middle.x()), int(middle.y()));
      image_.setDevicePixelRatio(dpr);
      recentShadows().add(key, image_);
    }
    size_ = rect.size();
    radius_ = cornerRadius;
    color_ = color;
    blur_ = blur;
    dpr_ = dpr;
  }
  painter.drawImage(rect.topLeft() + offset - QPointF(margin_, margin_), image_);
}

}  // namespace app
