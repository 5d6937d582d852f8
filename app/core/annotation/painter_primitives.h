#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <optional>

namespace app {

// A colour with its alpha replaced (never multiplied) by an opacity 0..1.
QColor withOpacity(QRgb color, double opacity);

// The 7-on / 5-off dash pattern along every contour of a path, each contour starting with a
// dash at its start point; the last dash is cut at the contour's end.
QPainterPath dashedPath(const QPainterPath& path);
void drawDashedPath(QPainter& painter, const QPainterPath& path, const QPen& pen);
void drawDashedLine(QPainter& painter, QPointF a, QPointF b, const QPen& pen);
// Four edges, each with its own pattern, clockwise from the top-left corner.
void drawDashedRect(QPainter& painter, const QRectF& rect, const QPen& pen);

// A font of the family a TextFont names, sized in canvas units for the painter's device.
QFont annotationFont(const QPainter& painter, TextFont font, double size, int weight);

// Text laid out from `topLeft`, wrapped at `wrapWidth` (none: no limit); `lineHeight` gives a
// fixed line pitch, else the font's own. A `plate` colour is laid under the block, rounded and
// 6 px wider on every side, so the text reads over a picture. Returns the size of the block.
QSizeF drawWrappedText(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                       QPointF topLeft, std::optional<double> wrapWidth,
                       std::optional<double> lineHeight = std::nullopt, std::optional<QColor> plate = std::nullopt);
QSizeF measureText(const QString& text, const QFont& font);
// The size drawWrappedText gives the same text on the painter's device, without drawing it.
QSizeF measureWrappedText(const QPainter& painter, const QString& text, const QFont& font, std::optional<double> wrapWidth,
                          std::optional<double> lineHeight = std::nullopt);

// An offscreen layer over `bounds` in the target's coordinates (the target's transform is
// kept); close() composites it onto the target with source-over.
class PainterLayer {
 public:
  // A layer of one frame may be painted in a part of a larger spare buffer, so a mark that grows
  // with every pointer move reuses one buffer; a kept layer's pixels go to a cache (takePixels).
  enum class Lifetime { frame, kept };
  // `recycled`: the buffer of the same mark's last raster. A kept layer paints in it when it is
  // large enough; when it is too small, the mark is being resized, and the new buffer is as large
  // as the device, so the next frames fit in it as well.
  PainterLayer(QPainter& target, const QRectF& bounds, Lifetime lifetime = Lifetime::frame, QImage recycled = {});
  ~PainterLayer();
  PainterLayer(const PainterLayer&) = delete;
  PainterLayer& operator=(const PainterLayer&) = delete;

  bool isValid() const { return !image_.isNull(); }
  QPainter& painter() { return painter_; }
  void close();
  // The layer's device area and, once closed, its pixels (of a frame layer: valid while it lives).
  QRect deviceRect() const { return deviceRect_; }
  const QImage& image() const { return image_; }
  // Once closed, the buffer the layer was painted in (its top-left deviceRect().size() holds the
  // pixels), handed over instead of being kept as a spare.
  QImage takePixels();

  // The device area a layer over `bounds` would cover; empty when none of it is on the device.
  static QRect deviceRectFor(const QPainter& target, const QRectF& bounds);
  // Draws layer pixels (the top-left `size` of them; all when empty) back onto the target at
  // their device position with source-over.
  static void composite(QPainter& target, QPoint deviceTopLeft, const QImage& pixels, QSize size = {});
  // Frees the buffers kept from finished layers for the next ones of the same size, and their
  // size: both of the calling thread's layers.
  static void releaseSpareBuffers();
  static qint64 spareBufferBytes();

 private:
  QPainter& target_;
  QRect deviceRect_;
  QImage spare_;  // the larger buffer `image_` is painted in, when it is one
  QImage image_;
  QPainter painter_;
  bool closed_ = false;
};

// Fills `area` with `color` through the W3C "color" blend mode (hue and saturation of the
// colour, luminosity of the backdrop). Needs an image device; elsewhere it fills normally.
void fillWithColorBlend(QPainter& painter, const QPainterPath& area, const QColor& color);

}  // namespace app
