#include "app/core/annotation/polyline_draft.h"

#include <cmath>

#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/mark.h"

namespace app {
namespace {

PolylineDraft::Shape shapeOf(const QList<QPointF>& points) {
  const QRectF rect = AnnotationPathGeometry::bounds(points);
  return {rect, AnnotationPathGeometry::normalize(points, rect)};
}

}  // namespace

bool PolylineDraft::add(QPointF p) {
  if (!points_.isEmpty() && std::hypot(p.x() - points_.last().x(), p.y() - points_.last().y()) < kMinStep) return false;
  points_.append(p);
  hover_ = p;
  return true;
}

bool PolylineDraft::hover(QPointF p) {
  if (hover_ && samePoint(*hover_, p)) return false;
  hover_ = p;
  return true;
}

bool PolylineDraft::clear() {
  const bool had = !points_.isEmpty();
  points_.clear();
  hover_.reset();
  return had;
}

std::optional<PolylineDraft::Shape> PolylineDraft::draft() const {
  if (points_.isEmpty()) return std::nullopt;
  QList<QPointF> visible = points_;
  if (hover_ && !samePoint(*hover_, visible.last())) visible.append(*hover_);
  return shapeOf(visible);
}

std::optional<PolylineDraft::Shape> PolylineDraft::finished() const {
  if (points_.size() < 2) return std::nullopt;
  return shapeOf(points_);
}

}  // namespace app
