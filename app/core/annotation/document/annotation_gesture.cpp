#include "app/core/annotation/document/annotation_gesture.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/freehand_stroke_geometry.h"

namespace app {
namespace {

QRectF spanned(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

QPointF clampPoint(QPointF p, const QRectF& b) {
  return {std::clamp(p.x(), b.left(), b.right()), std::clamp(p.y(), b.top(), b.bottom())};
}

// The pointer's last pixel row and column stand for the edge beyond them: the pointer never
// reaches the surface's width or height, so a drag into a corner would miss one pixel each way.
QPointF edgeSnapped(QPointF p, QSizeF surface) {
  const auto snap = [](double v, double extent) { return v >= extent - 1 ? extent : v <= 0 ? 0.0 : v; };
  return {snap(p.x(), surface.width()), snap(p.y(), surface.height())};
}

// A mark being drawn: painted over the others, its text left to the painter.
Mark draftMark(MarkType type, const QRectF& rect, const MarkStyle& style) {
  Mark m;
  m.id = QStringLiteral("draft");
  m.type = type;
  m.rect = rect;
  m.style = style;
  return m;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool inside(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() <= r.right() && r.top() <= p.y() && p.y() <= r.bottom();
}

}  // namespace

AnnotationGesture::AnnotationGesture(AnnotationSurfaceSettings settings, AnnotationGestureEdits edits)
    : settings_(std::move(settings)), edits_(std::move(edits)) {}

QRectF AnnotationGesture::moveRect(const QRectF& r, QPointF d, QSizeF size) {
  const double left = std::clamp(r.left() + d.x(), 0.0, std::max(size.width() - r.width(), 0.0));
  const double top = std::clamp(r.top() + d.y(), 0.0, std::max(size.height() - r.height(), 0.0));
  return QRectF(left, top, r.width(), r.height());
}

Mark AnnotationGesture::newMark(MarkType type, const QRectF& rect, const MarkStyle& style) const {
  Mark m;
  m.id = QStringLiteral("mark-%1-%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(markCounter_++);
  m.type = type;
  m.rect = rect;
  m.style = style;
  if (type == MarkType::text) m.text = settings_.textPlaceholder;
  if (type == MarkType::sticky) m.text = stickyPlaceholderText();
  return m;
}

bool AnnotationGesture::acceptsSize(const QRectF& rect, double arrowLength, bool arrow) const {
  const double min = settings_.minMarkSize;
  const auto enough = [&](double v) { return settings_.minMarkSizeIncluded ? v >= min : v > min; };
  return arrow ? enough(arrowLength) : enough(rect.width()) && enough(rect.height());
}

QRectF AnnotationGesture::drawBounds(const AnnotationGestureContext& context) const {
  if (dragBounds_) return *dragBounds_;
  if (settings_.selectionDraggable) return QRectF(QPointF(0, 0), context.surface);
  const double far = 1e9;
  return QRectF(-far, -far, 2 * far, 2 * far);
}

void AnnotationGesture::press(const AnnotationGestureContext& context, const AnnotationPointer& pointer) {
  const QPointF p = pointer.point.position;
  pressPoint_ = p;
  pressView_ = pointer.view;
  pressMoved_ = false;
  const bool editing = text_.editedMark(context.marks) != nullptr;
  const bool insideEdit = editing && text_.contains(context.marks, p);
  pressEndedEditing_ = commitPending_ || (editing && !insideEdit);
  if (insideEdit) return;
  if (editing && edits_.leaveTextEditor) edits_.leaveTextEditor();
  const auto hit = [&]() -> std::optional<Mark> {
    if (const Mark* m = settings_.hitTest.markAt(context.marks, p)) return *m;
    return std::nullopt;
  };
  if (context.markSelection) {
    if (edits_.selectMark) edits_.selectMark(hit());
    return;
  }
  if (context.tool == MarkType::polyline) return;
  if (settings_.selectionDraggable && (!context.tool || context.moveSelectionHeld)) {
    dragStart_ = p;
    dragBounds_ = context.selection;
    if (!context.selection) {
      drag_ = Drag::selectArea;
      return;
    }
    const QRectF& s = *context.selection;
    const std::optional<ResizeHandle> handle = settings_.hitTest.handleAt(s, p);
    if (context.moveSelectionHeld && inside(s, p)) drag_ = Drag::moveSelection;
    else if (handle) drag_ = Drag::resizeSelection, handle_ = handle;
    else drag_ = inside(s, p) ? Drag::moveSelection : Drag::selectArea;
    return;
  }
  if (!context.tool) {
    // A mark is selected at once; it moves or resizes once the press becomes a drag.
    if (edits_.selectMark) edits_.selectMark(hit());
    markDragPending_ = true;
    dragStart_ = p;
    lastPoint_ = p;
    return;
  }
  if (settings_.selectionDraggable && (!context.selection || !context.selection->contains(p))) return;
  drag_ = Drag::draw;
  dragStart_ = p;
  lastPoint_ = p;
  dragBounds_ = context.selection;
  drawTool_ = context.tool;
  drawStyle_ = context.style;
  strokePoints_.clear();
  if (*drawTool_ == MarkType::pen) {
    MarkStrokePoint first = pointer.point;
    first.position = clampPoint(first.position, drawBounds(context));
    strokePoints_ = {first};
  }
  updateDraw(context, pointer.point);
}

void AnnotationGesture::updateDraw(const AnnotationGestureContext& context, const MarkStrokePoint& point) {
  const QRectF bounds = drawBounds(context);
  const QPointF end = clampPoint(point.position, bounds);
  Mark mark = draftMark(*drawTool_, QRectF(), drawStyle_);
  if (*drawTool_ == MarkType::pen) {
    mark.rect = FreehandStrokeGeometry::bounds(strokePoints_, drawStyle_.strokeWidth);
    mark.strokePoints = strokePoints_;
  } else {
    mark.rect = spanned(*dragStart_, end);
    if (*drawTool_ == MarkType::arrow) mark.pathPoints = AnnotationPathGeometry::normalize({*dragStart_, end}, mark.rect);
  }
  draft_ = std::move(mark);
}

void AnnotationGesture::startMarkDrag(const AnnotationGestureContext& context) {
  const QPointF start = *dragStart_;
  const Mark* mark = settings_.hitTest.markAt(context.marks, start);
  if (!mark) {
    if (edits_.selectMark) edits_.selectMark(std::nullopt);
    return;
  }
  const Mark hit = *mark;
  if (context.selectedMarkId != hit.id && edits_.selectMark) edits_.selectMark(hit);
  handle_ = settings_.hitTest.handleAt(hit.rect, start);
  drag_ = handle_ ? Drag::resizeMark : Drag::moveMark;
  dragMarkId_ = hit.id;
  originRect_ = hit.rect;
  dragRect_ = hit.rect;
}

void AnnotationGesture::move(const AnnotationGestureContext& context, const AnnotationPointer& pointer, bool held) {
  const QPointF p = pointer.point.position;
  if (pressView_ && distance(pointer.view, *pressView_) > settings_.dragSlop) pressMoved_ = true;
  if (!held) {
    // Hover: the polyline's provisional next point.
    if (context.tool != MarkType::polyline || polyline_.isEmpty()) return;
    if (settings_.selectionDraggable && !context.selection) return;
    if (!polyline_.hover(context.selection ? clampPoint(p, *context.selection) : p)) return;
    showPolylineDraft();
    return;
  }
  if (context.tool == MarkType::polyline) return;
  if (markDragPending_ && pressMoved_) {
    markDragPending_ = false;
    startMarkDrag(context);
  }
  if (!drag_ || !dragStart_) return;
  const QSizeF surface = context.surface;
  switch (*drag_) {
    case Drag::draw:
      if (*drawTool_ == MarkType::pen) {
        MarkStrokePoint sample = pointer.point;
        sample.position = clampPoint(sample.position, drawBounds(context));
        strokePoints_ = FreehandStrokeGeometry::appendPoint(strokePoints_, sample);
      }
      updateDraw(context, pointer.point);
      break;
    case Drag::moveMark: dragRect_ = dragRect_->translated(p - *lastPoint_); break;
    case Drag::resizeMark: dragRect_ = resizeRect(*dragRect_, *handle_, p, stepReach(*dragRect_)); break;
    case Drag::selectArea: {
      const QRectF r = spanned(edgeSnapped(*dragStart_, surface), edgeSnapped(p, surface));
      const bool tooSmall = r.width() < kMinSelection || r.height() < kMinSelection;
      if (edits_.changeSelection) edits_.changeSelection(tooSmall ? std::nullopt : std::optional<QRectF>(r));
      break;
    }
    case Drag::moveSelection:
      if (dragBounds_ && edits_.changeSelection) edits_.changeSelection(moveRect(*dragBounds_, p - *dragStart_, surface));
      break;
    case Drag::resizeSelection:
      if (dragBounds_ && handle_ && edits_.changeSelection)
        edits_.changeSelection(resizeRect(*dragBounds_, *handle_, edgeSnapped(p, surface), QRectF(QPointF(0, 0), surface)));
      break;
  }
  lastPoint_ = p;
}

void AnnotationGesture::finishDraw(const AnnotationGestureContext& context, const MarkStrokePoint& point, bool tap) {
  const QRectF bounds = drawBounds(context);
  const MarkType tool = *drawTool_;
  if (tool == MarkType::pen) {
    MarkStrokePoint sample = point;
    sample.position = clampPoint(sample.position, bounds);
    const QList<MarkStrokePoint> points = FreehandStrokeGeometry::appendPoint(strokePoints_, sample);
    if (points.isEmpty() || !edits_.addMark) return;
    Mark mark = newMark(MarkType::pen, FreehandStrokeGeometry::bounds(points, drawStyle_.strokeWidth), drawStyle_);
    mark.strokePoints = points;
    edits_.addMark(mark);
    return;
  }
  const QPointF start = *dragStart_;
  const QPointF end = clampPoint(point.position, bounds);
  const QRectF rect = spanned(start, end);
  const bool arrow = tool == MarkType::arrow;
  if (acceptsSize(rect, distance(start, end), arrow)) {
    Mark mark = newMark(tool, rect, drawStyle_);
    if (arrow) mark.pathPoints = AnnotationPathGeometry::normalize({start, end}, rect);
    if (edits_.addMark) edits_.addMark(mark);
  } else if (tap && !pressEndedEditing_ && tool == MarkType::text && edits_.addMark) {
    // A click with the text tool opens a text box at the pointer, kept inside the selection.
    QRectF box = TextEditSession::clickBox(point.position);
    if (dragBounds_) {
      const QRectF& s = *dragBounds_;
      box.moveLeft(std::max(s.left(), std::min(box.left(), s.right() - box.width())));
      box.moveTop(std::max(s.top(), std::min(box.top(), s.bottom() - box.height())));
      box = box.intersected(s);
    }
    Mark mark = newMark(MarkType::text, box, drawStyle_);
    edits_.addMark(mark);
  }
}

void AnnotationGesture::release(const AnnotationGestureContext& context, const AnnotationPointer& pointer) {
  const QPointF p = pointer.point.position;
  const bool tap = pressPoint_ && !pressMoved_;
  pressPoint_.reset();
  pressView_.reset();
  markDragPending_ = false;
  if (context.tool == MarkType::polyline) {
    if (tap) addPolylinePoint(context, p);
    return;
  }
  if (drag_ == Drag::draw && dragStart_) {
    finishDraw(context, pointer.point, tap);
  } else if (drag_ == Drag::moveMark && originRect_ && dragRect_) {
    const QPointF offset = dragRect_->topLeft() - originRect_->topLeft();
    if (!offset.isNull() && edits_.moveSelected) edits_.moveSelected(offset);
  } else if (drag_ == Drag::resizeMark && originRect_ && dragRect_ && !sameRect(*originRect_, *dragRect_) &&
             edits_.resizeSelected) {
    edits_.resizeSelected(*dragRect_);
  }
  clearDrag();
  if (tap) this->tap(context, p, pointer.timeMs);
}

void AnnotationGesture::clearDrag() {
  drag_.reset();
  handle_.reset();
  dragStart_.reset();
  lastPoint_.reset();
  dragBounds_.reset();
  dragMarkId_.reset();
  originRect_.reset();
  dragRect_.reset();
  drawTool_.reset();
  strokePoints_.clear();
  if (polyline_.isEmpty()) draft_.reset();
}

void AnnotationGesture::tap(const AnnotationGestureContext& context, QPointF p, qint64 timeMs) {
  if (text_.contains(context.marks, p)) return;
  if (!text_.tap(p, timeMs)) return;
  if (const Mark* mark = settings_.hitTest.markAt(context.marks, p)) openText(Mark(*mark));
}

void AnnotationGesture::openText(const Mark& mark) {
  if (!TextEditSession::isTextKind(mark)) return;
  if (edits_.selectMark) edits_.selectMark(mark);
  if (!text_.begin(mark)) return;
  if (edits_.openTextEditor) edits_.openTextEditor(mark);
}

void AnnotationGesture::addPolylinePoint(const AnnotationGestureContext& context, QPointF p) {
  if (settings_.selectionDraggable && (!context.selection || !context.selection->contains(p))) return;
  const bool first = polyline_.isEmpty();
  if (!polyline_.add(context.selection ? clampPoint(p, *context.selection) : p)) return;
  if (first) polylineStyle_ = context.style;
  showPolylineDraft();
  if (first && edits_.polylineActive) edits_.polylineActive(true);
}

void AnnotationGesture::showPolylineDraft() {
  const std::optional<PolylineDraft::Shape> shape = polyline_.draft();
  if (!shape) return;
  Mark mark = draftMark(MarkType::polyline, shape->rect, polylineStyle_);
  mark.pathPoints = shape->pathPoints;
  draft_ = std::move(mark);
}

void AnnotationGesture::finishPolyline() {
  const std::optional<PolylineDraft::Shape> shape = polyline_.finished();
  const MarkStyle style = polylineStyle_;
  resetPolyline();
  if (!shape || !edits_.addMark) return;
  Mark mark = newMark(MarkType::polyline, shape->rect, style);
  mark.pathPoints = shape->pathPoints;
  edits_.addMark(mark);
}

void AnnotationGesture::resetPolyline() {
  const bool had = polyline_.clear();
  if (!drag_) draft_.reset();
  if (had && edits_.polylineActive) edits_.polylineActive(false);
}

void AnnotationGesture::restyleDraft(const MarkStyle& style) {
  if (!draft_) return;
  draft_ = draft_->copyWith({.style = style});
  if (drag_ == Drag::draw) drawStyle_ = style;
  if (!polyline_.isEmpty()) polylineStyle_ = style;
}

void AnnotationGesture::toolChanged(const std::optional<MarkType>& tool) {
  if (drag_ != Drag::draw || tool == drawTool_) return;
  clearDrag();
}

QList<Mark> AnnotationGesture::shown(const QList<Mark>& marks) const {
  if (!dragMarkId_ || !dragRect_ || !originRect_) return marks;
  QList<Mark> moved = marks;
  for (Mark& m : moved) {
    if (m.id != *dragMarkId_) continue;
    MarkChanges c{.rect = *dragRect_};
    if (!m.strokePoints.isEmpty()) c.strokePoints = FreehandStrokeGeometry::transform(m.strokePoints, *originRect_, *dragRect_);
    m = m.copyWith(c);
  }
  return moved;
}

}  // namespace app
