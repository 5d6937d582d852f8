#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "app/core/capture/dock_workspace.h"

namespace app {

// Where the dock goes for one selection, and what its width grip may do.
struct CaptureDockPlacement {
  QRectF rect;              // the dock's panel
  double blockHeight = 0;   // the dock, plus the parameter card under it when that shows
  bool popoverBelow = true;
  bool resizable = false;   // the width grip (normal mode only)
  double minimumWidth = 0;  // the grip's range
  double maximumWidth = 0;
};

// The geometry of the dock and its configuration popover on the overlay, in logical pixels.
struct CaptureOverlayLayout {
  static constexpr double kPopoverDefaultHeight = 360;
  static constexpr double kParameterCardBlock = 8 + 76;

  // Centred on the overlay, kept 12 from its edges.
  static double centeredLeft(double width, double overlayWidth);
  // `dockWidth` is the user's stored width (normal mode only).
  static CaptureDockPlacement placeDock(QSizeF overlay, const QRectF& selection, const DockWorkspace& workspace,
                                        std::optional<double> dockWidth, bool parameterCardShown);
  // As placeDock, with the display's size as the overlay's, on a display that is one part of the
  // overlay (`display` and `selection` in overlay coordinates).
  static CaptureDockPlacement placeDockOn(const QRectF& display, const QRectF& selection,
                                          const DockWorkspace& workspace, std::optional<double> dockWidth,
                                          bool parameterCardShown);
  // The popover's corner when it has not been dragged.
  static QPointF renderedPopoverPosition(const CaptureDockPlacement& dock, double popoverHeight);
  // Kept 8 inside every edge of the overlay.
  static QPointF clampPopoverPosition(QPointF position, QSizeF overlay, QSizeF popover);
};

}  // namespace app
