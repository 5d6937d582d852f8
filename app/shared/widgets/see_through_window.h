#pragma once

#include <QPointer>
#include <QRectF>

#include <optional>

class QPainterPath;

class QWidget;

namespace app {

// A frameless top-level with see-through parts (rounded corners, shadow margins). Only a
// compositing manager blends them over the desktop; without one they are drawn black, so there the
// window keeps opaque pixels and a mask cuts it to its rounded shape instead.
class SeeThroughWindow {
 public:
  // Call before the window is first shown; asks the display once.
  explicit SeeThroughWindow(QWidget* window);
  bool composited() const { return composited_; }
  // After each resize: without compositing, only `shape` (window coordinates) stays on screen.
  void fitShape(const QRectF& shape, double radius) const;
  void fitShape(const QPainterPath& shape) const;

 private:
  QWidget* window_;
  bool composited_;
};

// The same for a widget inside a window it does not own (the content of an engine's view): cuts
// the window on screen, once it exists, to a shape in the widget's own coordinates.
class SeeThroughContent {
 public:
  explicit SeeThroughContent(QWidget* content) : content_(content) {}
  // True when a compositor runs or the window does not exist yet: nothing to cut.
  bool needsNoShape();
  void fitShape(const QPainterPath& shape);

 private:
  QWidget* content_;
  QPointer<QWidget> window_;
  std::optional<SeeThroughWindow> seeThrough_;
};

}  // namespace app
