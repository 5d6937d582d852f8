#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "app/core/annotation/mark.h"

namespace app {

// The eight handles of a rectangle: the four corners and the four edge midpoints.
enum class ResizeHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr ResizeHandle kResizeHandles[] = {ResizeHandle::topLeft,     ResizeHandle::top,
                                                  ResizeHandle::topRight,    ResizeHandle::right,
                                                  ResizeHandle::bottomRight, ResizeHandle::bottom,
                                                  ResizeHandle::bottomLeft,  ResizeHandle::left};

// The smallest side that a resize leaves on a dragged axis.
inline constexpr double kMinResizeSide = 12;

// "lt", "t", "rt", "r", "rb", "b", "lb", "l"; "" for none.
QString handleKey(std::optional<ResizeHandle> handle);
QPointF handleCentre(const QRectF& rect, ResizeHandle handle);

// Moves the handle's edges towards p. A moved edge stays inside `reach` and at least
// kMinResizeSide from the opposite edge; the other edges stay.
QRectF resizeRect(const QRectF& rect, ResizeHandle handle, QPointF p, const QRectF& reach);
// How far one pointer update may move a mark's edges outwards when nothing bounds it: by its own
// width or height, and always far enough to reach the minimum side.
QRectF stepReach(const QRectF& rect);

// How close the pointer must come to a mark or to a handle. Handles are tried corners first
// (left-top, right-top, left-bottom, right-bottom), then the edges (top, bottom, left, right).
struct AnnotationHitTest {
  double markTolerance;
  double handleTolerance;
  // Edges are hit along their whole length (a capture selection) or only near their midpoints.
  bool edgesSpanSides;

  // The topmost mark (the list's end first) that the stroke geometry accepts at p.
  const Mark* markAt(const QList<Mark>& marks, QPointF p) const;
  std::optional<ResizeHandle> handleAt(const QRectF& rect, QPointF p) const;
};

// The capture overlay and the annotation editor keep different reaches: the overlay hits marks
// and the selection's corners within 14 px and its edges along their length; the editor hits
// marks within 8 px and the eight handle centres of the selected mark within 12 px.
inline constexpr AnnotationHitTest kCaptureHitTest{14, 14, true};
inline constexpr AnnotationHitTest kEditorHitTest{8, 12, false};

}  // namespace app
