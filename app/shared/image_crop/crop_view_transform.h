#pragma once

#include <QPointF>
#include <QSizeF>

namespace app {

// Where the picture lies in the crop window: window point = scale · picture point + offset, the
// picture filling the window at scale 1. Scales stay within 1 .. 4 and the picture always covers
// the whole window.
struct CropViewTransform {
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 4.0;

  double scale = 1.0;
  QPointF offset;

  // The zoom buttons: factor × scale (held within the limits) about the window's centre; no
  // change when the step would be below 0.1 %.
  CropViewTransform zoomedAboutCentre(double factor, QSizeF window) const;
  // The wheel: factor × scale about a window point, which stays where it is.
  CropViewTransform zoomedAbout(QPointF point, double factor, QSizeF window) const;
  CropViewTransform panned(QPointF delta, QSizeF window) const;
  // Moved back so that the picture covers the window.
  CropViewTransform clamped(QSizeF window) const;

  bool operator==(const CropViewTransform&) const = default;
};

}  // namespace app
