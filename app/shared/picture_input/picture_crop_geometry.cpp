#include "app/shared/picture_input/picture_crop_geometry.h"

#include <QLineF>

#include <algorithm>

namespace app {
namespace {

double side(std::optional<double> value, double fallback) { return std::clamp(value.value_or(fallback), 1.0, 4000.0); }

}  // namespace

PictureCropGeometry::PictureCropGeometry(std::optional<double> width, std::optional<double> height, QSizeF canvas,
                                           PictureZoomMode mode, double zoom)
    : image_(side(width, 720), side(height, 480)) {
  const double scale = mode == PictureZoomMode::fit ? containScale(image_, canvas) : zoom;
  const QSizeF shown = image_ * scale;
  imageRect_ = QRectF(QPointF((canvas.width() - shown.width()) / 2, (canvas.height() - shown.height()) / 2), shown);
}

double PictureCropGeometry::containScale(QSizeF image, QSizeF canvas) {
  if (image.width() <= 0 || image.height() <= 0 || canvas.width() <= 0 || canvas.height() <= 0) return 1;
  return std::min(canvas.width() / image.width(), canvas.height() / image.height());
}

QRectF PictureCropGeometry::imageRectToCanvas(const QRectF& rect) const {
  const QRectF& r = imageRect_;
  return {r.left() + rect.left() / image_.width() * r.width(), r.top() + rect.top() / image_.height() * r.height(),
          rect.width() / image_.width() * r.width(), rect.height() / image_.height() * r.height()};
}

std::optional<QPointF> PictureCropGeometry::toImagePoint(QPointF p, bool clampToImage) const {
  const QRectF& r = imageRect_;
  if (clampToImage) {
    p = {std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom())};
  } else if (p.x() < r.left() || p.y() < r.top() || p.x() >= r.right() || p.y() >= r.bottom()) {
    return std::nullopt;
  }
  const double x = (p.x() - r.left()) / r.width() * image_.width();
  const double y = (p.y() - r.top()) / r.height() * image_.height();
  return QPointF(std::clamp(x, 0.0, image_.width()), std::clamp(y, 0.0, image_.height()));
}

CropDragMode PictureCropGeometry::hitCropMode(QPointF p, const std::optional<QPointF>& s,
                                               const std::optional<QRectF>& cropRect) const {
  if (!cropRect || !s) return CropDragMode::create;
  const QRectF f = imageRectToCanvas(*cropRect);
  const std::pair<QPointF, CropDragMode> corners[] = {{f.topLeft(), CropDragMode::topLeft},
                                                      {f.topRight(), CropDragMode::topRight},
                                                      {f.bottomLeft(), CropDragMode::bottomLeft},
                                                      {f.bottomRight(), CropDragMode::bottomRight}};
  for (const auto& [corner, mode] : corners) {
    if (QLineF(corner, p).length() <= kCornerGrip) return mode;
  }
  const QRectF& c = *cropRect;
  const bool inside = s->x() >= c.left() && s->y() >= c.top() && s->x() < c.right() && s->y() < c.bottom();
  return inside ? CropDragMode::move : CropDragMode::create;
}

QRectF PictureCropGeometry::updatedCropRect(QPointF q, const std::optional<QPointF>& startPoint,
                                             const std::optional<QRectF>& base,
                                             const std::optional<CropDragMode>& dragMode) const {
  const QPointF start = startPoint.value_or(q);
  const CropDragMode mode = dragMode.value_or(CropDragMode::create);
  if (mode == CropDragMode::create || !base) return normalizeRect(start, q);
  const QRectF& b = *base;
  switch (mode) {
    case CropDragMode::move:
      return clampRect(b.translated(q - start));
    case CropDragMode::topLeft:
      return normalizeRect(q, b.bottomRight());
    case CropDragMode::topRight:
      return normalizeRect({b.left(), q.y()}, {q.x(), b.bottom()});
    case CropDragMode::bottomLeft:
      return normalizeRect({q.x(), b.top()}, {b.right(), q.y()});
    case CropDragMode::bottomRight:
      return normalizeRect(b.topLeft(), q);
    case CropDragMode::create:
      break;
  }
  return normalizeRect(start, q);
}

QRectF PictureCropGeometry::normalizeRect(QPointF a, QPointF b) const {
  const double w = image_.width();
  const double h = image_.height();
  const double left = std::clamp(std::min(a.x(), b.x()), 0.0, w);
  const double top = std::clamp(std::min(a.y(), b.y()), 0.0, h);
  double right = std::clamp(std::max(a.x(), b.x()), 0.0, w);
  double bottom = std::clamp(std::max(a.y(), b.y()), 0.0, h);
  right = std::max(right, left + 1);
  bottom = std::max(bottom, top + 1);
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF PictureCropGeometry::clampRect(const QRectF& r) const {
  const double w = std::clamp(std::min(r.width(), image_.width()), 1.0, image_.width());
  const double h = std::clamp(std::min(r.height(), image_.height()), 1.0, image_.height());
  const double left = std::clamp(r.left(), 0.0, image_.width() - w);
  const double top = std::clamp(r.top(), 0.0, image_.height() - h);
  return {left, top, w, h};
}

}  // namespace app
