#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

#include "app/core/annotation/annotation_hit_test.h"
#include "app/core/annotation/document/annotation_surface_settings.h"
#include "app/core/annotation/mark.h"
#include "app/core/annotation/polyline_draft.h"
#include "app/core/annotation/text_edit_session.h"

namespace app {

// What the surface shows when a pointer event arrives; positions in the marks' units.
struct AnnotationGestureContext {
  const QList<Mark>& marks;
  std::optional<MarkType> tool;
  bool markSelection = false;              // taps only select marks (the overlay's edit mode)
  std::optional<QString> selectedMarkId;
  std::optional<QRectF> selection;         // the capture selection, where marks are drawn
  QSizeF surface;                          // the surface's size, which bounds the capture selection
  bool moveSelectionHeld = false;          // the selection moves whatever the tool
  MarkStyle style;                         // of new marks
};

struct AnnotationPointer {
  MarkStrokePoint point;  // in the marks' units, with the stylus pressure
  QPointF view;           // in widget pixels, for the drag slop
  qint64 timeMs = 0;      // for telling a double click
};

// Where the edits of a gesture go: the surface hands them to its host, which owns the marks.
struct AnnotationGestureEdits {
  std::function<void(const Mark&)> addMark;
  std::function<void(std::optional<Mark>)> selectMark;
  std::function<void(QPointF)> moveSelected;
  std::function<void(const QRectF&)> resizeSelected;
  std::function<void(std::optional<QRectF>)> changeSelection;
  std::function<void(bool)> polylineActive;
  std::function<void(const Mark&)> openTextEditor;  // the surface places its inline editor
  std::function<void()> leaveTextEditor;            // a press outside it: the editor commits
};

// The one pointer machine of the annotation surfaces: turns press, move, release and double click
// into new marks, selection, moves and resizes of a mark or of the capture selection, polylines
// drafted tap by tap and in-place text edits. It owns the drag, the draft, the polyline draft and
// the text-edit session, never the marks.
class AnnotationGesture {
 public:
  enum class Drag { draw, moveMark, resizeMark, selectArea, moveSelection, resizeSelection };

  static constexpr double kMinSelection = 12;

  AnnotationGesture(AnnotationSurfaceSettings settings, AnnotationGestureEdits edits);

  const AnnotationSurfaceSettings& settings() const { return settings_; }
  void setEdits(AnnotationGestureEdits edits) { edits_ = std::move(edits); }

  void press(const AnnotationGestureContext& context, const AnnotationPointer& pointer);
  void move(const AnnotationGestureContext& context, const AnnotationPointer& pointer, bool held);
  void release(const AnnotationGestureContext& context, const AnnotationPointer& pointer);

  std::optional<Drag> drag() const { return drag_; }
  const std::optional<Mark>& draft() const { return draft_; }
  // The marks as the drag shows them: a mark being moved or resized at its new place.
  QList<Mark> shown(const QList<Mark>& marks) const;
  void restyleDraft(const MarkStyle& style);
  // A pen stroke ends when the tool changes; a polyline draft waits for resetPolyline.
  void toolChanged(const std::optional<MarkType>& tool);

  bool polylineDrafting() const { return !polyline_.isEmpty(); }
  void finishPolyline();
  void resetPolyline();

  TextEditSession& text() { return text_; }
  const TextEditSession& text() const { return text_; }
  // An inline edit was committed in this event turn (the focus moving at a press commits it);
  // the surface settles it once the turn is over.
  void setCommitPending(bool pending) { commitPending_ = pending; }
  // Opens the mark's inline editor, selecting the mark first.
  void openText(const Mark& mark);

  // A rectangle moved by `offset` and kept inside a surface of `size`.
  static QRectF moveRect(const QRectF& rect, QPointF offset, QSizeF size);

 private:
  bool draws(const AnnotationGestureContext& context) const;
  bool acceptsSize(const QRectF& rect, double arrowLength, bool arrow) const;
  Mark newMark(MarkType type, const QRectF& rect, const MarkStyle& style) const;
  QRectF drawBounds(const AnnotationGestureContext& context) const;
  void updateDraw(const AnnotationGestureContext& context, const MarkStrokePoint& point);
  void finishDraw(const AnnotationGestureContext& context, const MarkStrokePoint& point, bool tap);
  void startMarkDrag(const AnnotationGestureContext& context);
  void tap(const AnnotationGestureContext& context, QPointF p, qint64 timeMs);
  void addPolylinePoint(const AnnotationGestureContext& context, QPointF p);
  void showPolylineDraft();
  void clearDrag();

  AnnotationSurfaceSettings settings_;
  AnnotationGestureEdits edits_;
  std::optional<Drag> drag_;
  std::optional<QPointF> pressPoint_;
  std::optional<QPointF> pressView_;
  bool pressMoved_ = false;
  bool pressEndedEditing_ = false;  // the press only finished a text edit
  bool commitPending_ = false;
  bool markDragPending_ = false;    // a press on the editor's canvas without a tool
  std::optional<QPointF> dragStart_, lastPoint_;
  std::optional<QRectF> dragBounds_;  // the capture selection when the drag began
  std::optional<ResizeHandle> handle_;
  std::optional<QString> dragMarkId_;
  std::optional<QRectF> originRect_, dragRect_;
  std::optional<MarkType> drawTool_;
  MarkStyle drawStyle_;
  QList<MarkStrokePoint> strokePoints_;
  std::optional<Mark> draft_;
  PolylineDraft polyline_;
  MarkStyle polylineStyle_;
  TextEditSession text_;
  mutable int markCounter_ = 0;
};

}  // namespace app
