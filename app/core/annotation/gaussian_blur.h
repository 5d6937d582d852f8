#pragma once

#include <QImage>

namespace app {

// Gaussian blur with clamped edges (pixels beyond the image repeat its border), separable,
// sigma in pixels per axis. Returns an ARGB32 premultiplied image of the same size.
QImage gaussianBlurClamped(const QImage& source, double sigmaX, double sigmaY);

}  // namespace app
