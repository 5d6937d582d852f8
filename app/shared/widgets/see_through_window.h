#pragma once

#include <QRectF>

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

}  // namespace app
