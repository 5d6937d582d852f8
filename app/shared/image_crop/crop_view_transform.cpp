#include "app/shared/image_crop/crop_view_transform.h"

#include <algorithm>
#include <cmath>

namespace app {

CropViewTransform CropViewTransform::zoomedAboutCentre(double factor, QSizeF window) const {
  const double target = std::clamp(factor * scale, kMinScale, kMaxScale);
  const double ratio = target / scale;
  if (std::abs(ratio - 1.0) < 0.001) return *this;
  const double cx = window.width() / 2, cy = window.height() / 2;
  return CropViewTransform{target, QPointF(cx - ratio * (cx - offset.x()), cy - ratio * (cy - offset.y()))}.clamped(
      window);
}

CropViewTransform CropViewTransform::zoomedAbout(QPointF point, double factor, QSizeF window) const {
  if (!std::isfinite(factor) || factor <= 0) return *this;
  const double target = std::clamp(factor * scale, kMinScale, kMaxScale);
  const QPointF picturePoint = (point - offset) / scale;
  return CropViewTransform{target, point - picturePoint * target}.clamped(window);
}

CropViewTransform CropViewTransform::panned(QPointF delta, QSizeF window) const {
  return CropViewTransform{scale, offset + delta}.clamped(window);
}

CropViewTransform CropViewTransform::clamped(QSizeF window) const {
  // The scaled picture spans [offset, offset + scale · window]; it must contain [0, window].
  const double x = std::clamp(offset.x(), window.width() * (1 - scale), 0.0);
  const double y = std::clamp(offset.y(), window.height() * (1 - scale), 0.0);
  return CropViewTransform{scale, QPointF(x, y)};
}

}  // namespace app
