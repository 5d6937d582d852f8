#pragma once

#include <array>

#include <QImage>

#include "app/core/ocr/local/ocr_geometry.h"

namespace app {

inline constexpr int kMaxOcrCropWidth = 2048;

// The box warped upright onto a rectangle of its own size (at most 2048 wide), as it stands on
// the screen. A box without a usable size gives a 1 x 1 image.
QImage ocrWarpBox(const QImage& source, const OcrTextBox& box);
// A warp at least 1.5 times as high as wide is taken for vertical text.
bool ocrWarpIsTall(const QImage& warped);
// The warp, tall results turned 90 degrees clockwise so that vertical text lies on its side.
QImage ocrCropByBox(const QImage& source, const OcrTextBox& box);

// Row-major 3 x 3 matrix taking crop pixels into the quadrilateral p0..p3; the affine mapping of
// corners 0, 1 and 3 when the homography is singular.
std::array<double, 9> inverseHomography(const std::array<OcrPoint, 4>& corners, double width, double height);

}  // namespace app
