#include "app/core/annotation/annotation_hit_test.h"

#include <algorithm>
#include <cmath>

#include "app/core/annotation/freehand_stroke_geometry.h"

namespace app {
namespace {

using H = ResizeHandle;

constexpr H kCornersFirst[] = {H::topLeft, H::topRight, H::bottomLeft, H::bottomRight,
                               H::top,     H::bottom,   H::left,       H::right};

bool isCorner(H h) { return h == H::topLeft || h == H::topRight || h == H::bottomLeft || h == H::bottomRight; }
bool movesLeft(H h) { return h == H::topLeft || h == H::left || h == H::bottomLeft; }
bool movesRight(H h) { return h == H::topRight || h == H::right || h == H::bottomRight; }
bool movesTop(H h) { return h == H::topLeft || h == H::top || h == H::topRight; }
bool movesBottom(H h) { return h == H::bottomLeft || h == H::bottom || h == H::bottomRight; }

}  // namespace

QString handleKey(std::optional<ResizeHandle> handle) {
  if (!handle) return QString();
  switch (*handle) {
    case H::topLeft: return QStringLiteral("lt");
    case H::top: return QStringLiteral("t");
    case H::topRight: return QStringLiteral("rt");
    case H::right: return QStringLiteral("r");
    case H::bottomRight: return QStringLiteral("rb");
    case H::bottom: return QStringLiteral("b");
    case H::bottomLeft: return QStringLiteral("lb");
    case H::left: return QStringLiteral("l");
  }
  return QString();
}

QPointF handleCentre(const QRectF& r, ResizeHandle h) {
  switch (h) {
    case H::topLeft: return r.topLeft();
    case H::top: return {r.center().x(), r.top()};
    case H::topRight: return r.topRight();
    case H::right: return {r.right(), r.center().y()};
    case H::bottomRight: return r.bottomRight();
    case H::bottom: return {r.center().x(), r.bottom()};
    case H::bottomLeft: return r.bottomLeft();
    case H::left: return {r.left(), r.center().y()};
  }
  return r.center();
}

QRectF resizeRect(const QRectF& r, ResizeHandle h, QPointF p, const QRectF& reach) {
  double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
  // A rectangle already below the minimum keeps its moved edges inside the reach all the same.
  if (movesLeft(h)) left = std::clamp(p.x(), reach.left(), std::max(reach.left(), right - kMinResizeSide));
  if (movesRight(h)) right = std::clamp(p.x(), std::min(left + kMinResizeSide, reach.right()), reach.right());
  if (movesTop(h)) top = std::clamp(p.y(), reach.top(), std::max(reach.top(), bottom - kMinResizeSide));
  if (movesBottom(h)) bottom = std::clamp(p.y(), std::min(top + kMinResizeSide, reach.bottom()), reach.bottom());
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF stepReach(const QRectF& r) {
  const double dx = std::max(r.width(), kMinResizeSide - r.width());
  const double dy = std::max(r.height(), kMinResizeSide - r.height());
  return r.adjusted(-dx, -dy, dx, dy);
}

const Mark* AnnotationHitTest::markAt(const QList<Mark>& marks, QPointF p) const {
  for (auto it = marks.crbegin(); it != marks.crend(); ++it)
    if (FreehandStrokeGeometry::hitTest(*it, p, markTolerance)) return &*it;
  return nullptr;
}

std::optional<ResizeHandle> AnnotationHitTest::handleAt(const QRectF& r, QPointF p) const {
  const bool withinX = r.left() <= p.x() && p.x() <= r.right();
  const bool withinY = r.top() <= p.y() && p.y() <= r.bottom();
  for (H h : kCornersFirst) {
    const QPointF c = handleCentre(r, h);
    if (isCorner(h) || !edgesSpanSides) {
      if (std::hypot(p.x() - c.x(), p.y() - c.y()) <= handleTolerance) return h;
    } else if (h == H::top || h == H::bottom) {
      if (std::abs(p.y() - c.y()) <= handleTolerance && withinX) return h;
    } else if (std::abs(p.x() - c.x()) <= handleTolerance && withinY) {
      return h;
    }
  }
  return std::nullopt;
}

}  // namespace app
