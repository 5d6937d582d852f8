#include "app/core/annotation/painter_primitives.h"

#include "app/core/annotation/mark_style.h"

#include <QList>
#include <QPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace {

constexpr double kDashOn = 7.0;
constexpr double kDashPeriod = 12.0;

// Dashes along one polyline, pattern restarted at its first point.
void dashPolyline(QPainterPath& out, const QPolygonF& poly) {
  double phase = 0.0;  // distance walked inside the current period
  for (qsizetype i = 1; i < poly.size(); ++i) {
    const QPointF a = poly[i - 1], b = poly[i];
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (length == 0.0) continue;
    const QPointF u = (b - a) / length;
    double t = 0.0;
    while (t < length) {
      const bool on = phase < kDashOn;
      const double boundary = on ? kDashOn : kDashPeriod;
      const double step = std::min(boundary - phase, length - t);
      if (on) {
        const QPointF from = a + u * t, to = a + u * (t + step);
        // Continue the open dash across a vertex instead of starting a new one.
        if (phase > 0.0 && t == 0.0 && out.elementCount() > 0) out.lineTo(to);
        else {
          out.moveTo(from);
          out.lineTo(to);
        }
      }
      t += step;
      phase += step;
      if (phase >= kDashPeriod) phase -= kDashPeriod;
    }
  }
}

}  // namespace

QColor withOpacity(QRgb color, double opacity) {
  QColor c = QColor::fromRgba(color);
  c.setAlphaF(float(std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0)));
  return c;
}

QPainterPath dashedPath(const QPainterPath& path) {
  QPainterPath out;
  for (const QPolygonF& poly : path.toSubpathPolygons()) dashPolyline(out, poly);
  return out;
}

void drawDashedPath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen solid = pen;
  solid.setStyle(Qt::SolidLine);
  painter.setPen(solid);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(dashedPath(path));
  painter.restore();
}

void drawDashedLine(QPainter& painter, QPointF a, QPointF b, const QPen& pen) {
  QPainterPath path(a);
  path.lineTo(b);
  drawDashedPath(painter, path, pen);
}

void drawDashedRect(QPainter& painter, const QRectF& r, const QPen& pen) {
  const QPointF tl = r.topLeft(), tr = r.topRight(), br = r.bottomRight(), bl = r.bottomLeft();
  QPainterPath edges;
  for (const auto& [a, b] : {std::pair{tl, tr}, {tr, br}, {br, bl}, {bl, tl}}) {
    edges.moveTo(a);
    edges.lineTo(b);
  }
  drawDashedPath(painter, edges, pen);
}

QFont annotationFont(const QPainter& painter, TextFont font, double size, int weight) {
  QFont f;
  switch (font) {
    case TextFont::system: break;
    case TextFont::yahei: f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")}); break;
    case TextFont::heiti: f.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")}); break;
    case TextFont::songti: f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")}); break;
    case TextFont::mono: f.setFamily(QStringLiteral("monospace")); f.setStyleHint(QFont::Monospace); break;
  }
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  const double safeSize = std::isfinite(size) ? std::clamp(size, 0.5, 2000.0) : 16.0;
  f.setPointSizeF(safeSize * 72.0 / std::max(dpi, 1));
  f.setWeight(QFont::Weight(weight));
  return f;
}

namespace {

QSizeF layoutText(QTextLayout& layout, std::optional<double> wrapWidth, std::optional<double> lineHeight) {
  QTextOption option;
  option.setWrapMode(wrapWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0.0, width = 0.0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Without a wrap width the line still needs one to be laid out at all.
    line.setLineWidth(wrapWidth ? *wrapWidth : 1.0e6);
    const double pitch = lineHeight ? *lineHeight : line.height();
    // Centre the glyphs in a fixed pitch the way a line-height multiplier does.
    const double offset = lineHeight ? (pitch - line.height()) / 2 : 0.0;
    line.setPosition(QPointF(0, y + offset));
    width = std::max(width, double(line.naturalTextWidth()));
    y += pitch;
  }
  layout.endLayout();
  return {width, y};
}

}  // namespace

QSizeF drawWrappedText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QPointF topLeft,
                       std::optional<double> wrapWidth, std::optional<double> lineHeight, std::optional<QColor> plate) {
  QTextLayout layout(text, font, painter.device());
  const QSizeF size = layoutText(layout, wrapWidth, lineHeight);
  painter.save();
  if (plate) {
    QPainterPath path;
    const double pad = kStickyTextPlatePadding;
    path.addRoundedRect(QRectF(topLeft, size).adjusted(-pad, -pad, pad, pad), 6, 6);
    painter.fillPath(path, *plate);
  }
  painter.setPen(color);
  layout.draw(&painter, topLeft);
  painter.restore();
  return size;
}

QSizeF measureWrappedText(const QPainter& painter, const QString& text, const QFont& font, std::optional<double> wrapWidth,
                          std::optional<double> lineHeight) {
  QTextLayout layout(text, font, painter.device());
  return layoutText(layout, wrapWidth, lineHeight);
}

QSizeF measureText(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  return layoutText(layout, std::nullopt, std::nullopt);
}

QRect PainterLayer::deviceRectFor(const QPainter& target, const QRectF& bounds) {
  QRect device = target.transform().mapRect(bounds).toAlignedRect();
  if (QPaintDevice* d = target.device()) device &= QRect(0, 0, d->width(), d->height());
  return device;
}

void PainterLayer::composite(QPainter& target, QPoint deviceTopLeft, const QImage& pixels, QSize size) {
  target.save();
  target.resetTransform();
  target.setCompositionMode(QPainter::CompositionMode_SourceOver);
  target.drawImage(deviceTopLeft, pixels, QRect(QPoint(0, 0), size.isEmpty() ? pixels.size() : size));
  target.restore();
}

namespace {

// Buffers of finished layers nobody kept. A mark dragged over a 4K desktop needs a 33 MB layer
// per frame; the allocator hands memory that large straight back to the system, so every fresh
// one costs its page faults again.
constexpr qsizetype kMaxSpareBuffers = 2;

QList<QImage>& spareBuffers() {
  thread_local QList<QImage> spares;
  return spares;
}

// A spare of exactly `size`, or for a frame layer the smallest one that holds it; else a new
// buffer, for a frame layer as large as the target's device (its pages are only touched where
// painted), so the next, larger frame of a growing mark fits in it too.
QImage takeBuffer(QSize size, QSize device, PainterLayer::Lifetime lifetime, QImage recycled) {
  const bool fits = recycled.width() >= size.width() && recycled.height() >= size.height();
  if (!recycled.isNull() && fits) return recycled;
  if (!recycled.isNull()) return QImage(size.expandedTo(device), QImage::Format_ARGB32_Premultiplied);
  QList<QImage>& spares = spareBuffers();
  const bool exact = lifetime == PainterLayer::Lifetime::kept;
  qsizetype best = -1;
  for (qsizetype i = 0; i < spares.size(); ++i) {
    const QSize s = spares[i].size();
    if (s == size) return spares.takeAt(i);
    if (exact || s.width() < size.width() || s.height() < size.height()) continue;
    if (best < 0 || qint64(s.width()) * s.height() < qint64(spares[best].width()) * spares[best].height()) best = i;
  }
  if (best >= 0) return spares.takeAt(best);
  return QImage(exact ? size : size.expandedTo(device), QImage::Format_ARGB32_Premultiplied);
}

void giveBack(QImage& buffer) {
  // Only a buffer no cache shares; one being kept is not ours to reuse.
  if (buffer.isNull() || !buffer.isDetached()) return;
  QList<QImage>& spares = spareBuffers();
  spares.prepend(std::move(buffer));
  if (spares.size() > kMaxSpareBuffers) spares.removeLast();
}

}  // namespace

void PainterLayer::releaseSpareBuffers() { spareBuffers().clear(); }

qint64 PainterLayer::spareBufferBytes() {
  qint64 bytes = 0;
  for (const QImage& spare : spareBuffers()) bytes += spare.sizeInBytes();
  return bytes;
}

PainterLayer::PainterLayer(QPainter& target, const QRectF& bounds, Lifetime lifetime, QImage recycled)
    : target_(target) {
  const QRect device = deviceRectFor(target, bounds);
  if (device.isEmpty()) return;
  deviceRect_ = device;
  const QSize deviceSize = target.device() ? QSize(target.device()->width(), target.device()->height()) : QSize();
  QImage buffer = takeBuffer(device.size(), deviceSize, lifetime, std::move(recycled));
  if (buffer.size() == device.size()) {
    image_ = std::move(buffer);
  } else if (!buffer.isNull()) {
    spare_ = std::move(buffer);
    image_ = QImage(spare_.bits(), device.width(), device.height(), spare_.bytesPerLine(), spare_.format());
  }
  if (image_.isNull()) return;
  image_.fill(Qt::transparent);
  painter_.begin(&image_);
  painter_.setRenderHints(target.renderHints());
  QTransform t = target.transform();
  t *= QTransform::fromTranslate(-device.left(), -device.top());
  painter_.setTransform(t);
}

PainterLayer::~PainterLayer() {
  close();
  if (spare_.isNull()) {
    giveBack(image_);
  } else {
    image_ = QImage();  // a view of the spare's pixels
    giveBack(spare_);
  }
}

QImage PainterLayer::takePixels() {
  close();
  if (spare_.isNull()) return std::exchange(image_, QImage());
  image_ = QImage();
  return std::exchange(spare_, QImage());
}

void PainterLayer::close() {
  if (closed_) return;
  closed_ = true;
  if (image_.isNull()) return;
  painter_.end();
  composite(target_, deviceRect_.topLeft(), image_);
}

namespace {

// W3C compositing, non-separable "color": SetLum(Cs, Lum(Cb)).
double lum(double r, double g, double b) { return 0.3 * r + 0.59 * g + 0.11 * b; }

void clipColor(double& r, double& g, double& b) {
  const double l = lum(r, g, b);
  const double n = std::min({r, g, b});
  const double x = std::max({r, g, b});
  if (n < 0) {
    r = l + (r - l) * l / (l - n);
    g = l + (g - l) * l / (l - n);
    b = l + (b - l) * l / (l - n);
  }
  if (x > 1) {
    r = l + (r - l) * (1 - l) / (x - l);
    g = l + (g - l) * (1 - l) / (x - l);
    b = l + (b - l) * (1 - l) / (x - l);
  }
}

void setLum(double& r, double& g, double& b, double l) {
  const double d = l - lum(r, g, b);
  r += d;
  g += d;
  b += d;
  clipColor(r, g, b);
}

}  // namespace

void fillWithColorBlend(QPainter& painter, const QPainterPath& area, const QColor& color) {
  auto* image = dynamic_cast<QImage*>(painter.device());
  const bool supported = image && (image->format() == QImage::Format_ARGB32_Premultiplied ||
                                   image->format() == QImage::Format_ARGB32 || image->format() == QImage::Format_RGB32);
  if (!supported) {
    painter.fillPath(area, color);
    return;
  }
  const QPainterPath deviceArea = painter.transform().map(area);
  const QRect bounds = deviceArea.boundingRect().toAlignedRect() & image->rect();
  if (bounds.isEmpty()) return;
  QImage coverage(bounds.size(), QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter mask(&coverage);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.translate(-bounds.topLeft());
    mask.fillPath(deviceArea, Qt::black);
  }
  const double sr = color.redF(), sg = color.greenF(), sb = color.blueF(), sa = color.alphaF();
  const bool premultiplied = image->format() == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < bounds.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image->scanLine(bounds.top() + y)) + bounds.left();
    const uchar* cov = coverage.constScanLine(y);
    for (int x = 0; x < bounds.width(); ++x) {
      if (cov[x] == 0) continue;
      const QRgb px = premultiplied ? qUnpremultiply(row[x]) : row[x];
      const double ab = image->format() == QImage::Format_RGB32 ? 1.0 : qAlpha(px) / 255.0;
      const double br = qRed(px) / 255.0, bg = qGreen(px) / 255.0, bb = qBlue(px) / 255.0;
      double mr = sr, mg = sg, mb = sb;
      setLum(mr, mg, mb, lum(br, bg, bb));
      const double as = sa * cov[x] / 255.0;
      const double ao = as + ab * (1 - as);
      auto channel = [&](double cs, double cb, double blended) {
        const double premul = as * (1 - ab) * cs + as * ab * blended + (1 - as) * ab * cb;
        return ao > 0 ? premul / ao : 0.0;
      };
      const int outA = int(std::lround(ao * 255));
      const QRgb straight = qRgba(int(std::lround(channel(sr, br, mr) * 255)), int(std::lround(channel(sg, bg, mg) * 255)),
                                  int(std::lround(channel(sb, bb, mb) * 255)), outA);
      row[x] = premultiplied ? qPremultiply(straight) : (image->format() == QImage::Format_RGB32 ? (straight | 0xFF000000) : straight);
    }
  }
}

}  // namespace app
