#pragma once

#include <array>
#include <vector>

#include <QImage>

namespace app {

// Pipeline images are QImage::Format_RGB888; alpha is dropped on the way in.
QImage toOcrRgb(const QImage& image);

// Exactly width x height; output (x, y) samples source (x * sw / width, y * sh / height), the upper
// neighbour clamped to the last column and row.
QImage resizeBilinear(const QImage& source, int width, int height);

// Planar red, green, blue; each channel v becomes (v / 255 - 0.5) / 0.5. Writes 3 x w x h floats.
void normalizeToChw(const QImage& image, int width, int height, float* out);
std::vector<float> normalizeToChw(const QImage& image, int width, int height);
// Per plane: v becomes (v / 255 - mean) / deviation. The planes are red, green, blue, or blue,
// green, red with `bgr` (the order the models were trained in), mean and deviation in plane order.
struct OcrNormalisation {
  std::array<double, 3> mean{0.5, 0.5, 0.5};
  std::array<double, 3> deviation{0.5, 0.5, 0.5};
  bool bgr = false;
};

// normalizeToChw(resizeBilinear(source, width, height), ...) in one pass, the same values (with
// the default normalisation); a large image's rows are shared out over the global thread pool.
void resizeToChw(const QImage& source, int width, int height, float* out, const OcrNormalisation& normalisation = {});
// Only the window (x, y, w, h) of that width x height result: 3 x w x h floats.
struct OcrWindow {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
void resizeToChw(const QImage& source, int width, int height, const OcrWindow& window, float* out,
                 const OcrNormalisation& normalisation = {});

// The source scaled to `height` with its aspect ratio kept (at most `width` wide), normalised,
// and padded on the right with zeros to width x height: the classifier's input as it was trained.
void resizeToChwPadded(const QImage& source, int width, int height, float* out,
                       const OcrNormalisation& normalisation = {});

QImage rotate180(const QImage& image);
// Result pixel (x, y) is source pixel (y, h - 1 - x).
QImage rotate90Clockwise(const QImage& image);

}  // namespace app
