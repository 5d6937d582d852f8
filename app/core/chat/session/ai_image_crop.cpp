#include "app/core/chat/session/ai_image_crop.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double unit(double value) { return std::clamp(value, 0.0, 1.0); }
int rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

AiCropRect initialCropRect() {
  constexpr double inset = 0.16;
  return {inset, inset, 1 - inset, 1 - inset};
}

QPointF cropUnitPosition(QPointF position, QSizeF area) {
  return {unit(position.x() / std::max(area.width(), 1.0)), unit(position.y() / std::max(area.height(), 1.0))};
}

AiCropRect cropSpanning(QPointF anchor, QPointF point) {
  return {unit(std::min(anchor.x(), point.x())), unit(std::min(anchor.y(), point.y())),
          unit(std::max(anchor.x(), point.x())), unit(std::max(anchor.y(), point.y()))};
}

bool isUsableCrop(const AiCropRect& crop) { return crop.width() > 0.01 && crop.height() > 0.01; }

QSize cropPixelSize(const AiCropRect& crop, int imageWidth, int imageHeight) {
  return {rounded(crop.width() * imageWidth), rounded(crop.height() * imageHeight)};
}

QRect cropPixelRect(const AiCropRect& crop, int imageWidth, int imageHeight) {
  const int w = std::max(imageWidth, 1);
  const int h = std::max(imageHeight, 1);
  const int x = std::clamp(rounded(w * crop.left), 0, w - 1);
  const int y = std::clamp(rounded(h * crop.top), 0, h - 1);
  return {x, y, std::clamp(rounded(crop.width() * w), 1, w - x), std::clamp(rounded(crop.height() * h), 1, h - y)};
}

}  // namespace app
