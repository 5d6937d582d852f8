#pragma once

#include <QString>

#include "app/core/annotation/annotation_hit_test.h"

namespace app {

// How one annotation surface turns pointer input into edits: the reach of its hit tests, how big
// a drawn mark must be, what a new text mark says, and whether the capture selection itself is
// what a drag without a tool moves (the overlay) or the marks are (the editor).
struct AnnotationSurfaceSettings {
  AnnotationHitTest hitTest;
  double minMarkSize;        // a shape's width and height, an arrow's length
  bool minMarkSizeIncluded;  // a shape of exactly minMarkSize counts
  double dragSlop;           // view pixels a press moves before it is a drag
  bool selectionDraggable;   // marks are drawn only inside the capture selection
  QString textPlaceholder;   // the text a new text mark starts with

  static AnnotationSurfaceSettings captureOverlay();
  static AnnotationSurfaceSettings editor();
};

}  // namespace app
