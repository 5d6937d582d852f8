#pragma once

#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"

#include <QImage>
#include <QList>
#include <QPainter>

#include <optional>

namespace app {

class BlurredSourceCache;
class MarkRasterCache;
class MosaicTileCache;
class StickyTemplateImageCache;

struct AnnotationPainterInputs {
  QList<Mark> marks;                     // first is lowest
  std::optional<Mark> draftMark;         // the mark being drawn, painted last
  std::optional<QString> selectedMarkId;
  std::optional<QString> editingMarkId;  // its text is left out while the editor shows it
  bool paintSequenceBadges = true;
  QImage sourceBitmap;  // the picture under the canvas: source of mosaic marks
  QImage sourceImage;   // the same picture: source of blur marks
  StickyTemplateImageCache* stickyImages = nullptr;  // also the repaint trigger
  StickyPictures stickyPictures;  // the pictures of a render off the GUI thread, when there is no cache
  // Rasters of unchanged strokes, mosaics and blurs kept by the canvas between paints; none
  // draws them afresh (the same pixels, only slower).
  MarkRasterCache* rasterCache = nullptr;
  // The blurred picture kept for blur marks being drawn or resized; none blurs each mark's area.
  BlurredSourceCache* blurredSources = nullptr;
  // The tiles of the latest mosaic, for one being drawn or resized; none averages every tile.
  MosaicTileCache* mosaicTiles = nullptr;
};

// Draws a mark list. Stateless apart from the canvas size of its latest paint; users build a
// new painter whenever an input changes and let shouldRepaint decide.
class AnnotationPainter {
 public:
  explicit AnnotationPainter(AnnotationPainterInputs inputs) : in_(std::move(inputs)) {}

  void paint(QPainter& painter, QSizeF size);
  bool shouldRepaint(const AnnotationPainter& old) const;
  StickyTemplateImageCache* repaintNotifier() const { return in_.stickyImages; }
  const AnnotationPainterInputs& inputs() const { return in_; }

 private:
  void paintMark(QPainter& painter, const Mark& mark, bool complete);
  bool coversOpaquely(const Mark& mark) const;
  void paintMarkShape(QPainter& painter, const Mark& mark, bool complete);
  void paintRastered(QPainter& painter, const Mark& mark, const QRectF& bounds, bool complete);
  void paintSticky(QPainter& painter, const Mark& mark);
  void paintText(QPainter& painter, const Mark& mark);
  void drawLine(QPainter& painter, QPointF a, QPointF b, const MarkStyle& style);
  void drawArrowHeads(QPainter& painter, const QList<QPointF>& points, const MarkStyle& style);
  void drawArrowHead(QPainter& painter, QPointF reference, QPointF tip, const MarkStyle& style);

  AnnotationPainterInputs in_;
  QSizeF canvasSize_;
};

}  // namespace app
