#include "app/core/ocr/ocr_image_ops.h"

#include <algorithm>
#include <cmath>

namespace app {

QImage toOcrRgb(const QImage& image) {
  return image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
}

QImage resizeBilinear(const QImage& source, int width, int height) {
  QImage out(width, height, QImage::Format_RGB888);
  const int sw = source.width(), sh = source.height();
  struct Tap {
    int low, high;
    float weight;
  };
  const auto taps = [](int outSize, int inSize) {
    std::vector<Tap> result(static_cast<std::size_t>(outSize));
    for (int i = 0; i < outSize; ++i) {
      const double at = static_cast<double>(i) * inSize / outSize;
      const int low = std::min(static_cast<int>(at), inSize - 1);
      result[i] = {low, std::min(low + 1, inSize - 1), static_cast<float>(at - low)};
    }
    return result;
  };
  const auto xs = taps(width, sw);
  const auto ys = taps(height, sh);
  for (int y = 0; y < height; ++y) {
    const uchar* top = source.constScanLine(ys[y].low);
    const uchar* bottom = source.constScanLine(ys[y].high);
    const float fy = ys[y].weight;
    uchar* row = out.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto& t = xs[x];
      for (int c = 0; c < 3; ++c) {
        const float upper = top[t.low * 3 + c] + (top[t.high * 3 + c] - top[t.low * 3 + c]) * t.weight;
        const float lower = bottom[t.low * 3 + c] + (bottom[t.high * 3 + c] - bottom[t.low * 3 + c]) * t.weight;
        row[x * 3 + c] = static_cast<uchar>(std::clamp(std::lround(upper + (lower - upper) * fy), 0L, 255L));
      }
    }
  }
  return out;
}

void normalizeToChw(const QImage& image, int width, int height, float* out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  for (int y = 0; y < height; ++y) {
    const uchar* row = y < image.height() ? image.constScanLine(y) : nullptr;
    for (int x = 0; x < width; ++x) {
      const bool inside = row && x < image.width();
      for (int c = 0; c < 3; ++c) {
        const float v = inside ? row[x * 3 + c] : 0.0f;
        out[c * plane + static_cast<std::size_t>(y) * width + x] = (v / 255.0f - 0.5f) / 0.5f;
      }
    }
  }
}

std::vector<float> normalizeToChw(const QImage& image, int width, int height) {
  std::vector<float> out(3 * static_cast<std::size_t>(width) * height);
  normalizeToChw(image, width, height, out.data());
  return out;
}

QImage rotate180(const QImage& image) {
  QImage out(image.width(), image.height(), QImage::Format_RGB888);
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) {
    const uchar* from = image.constScanLine(h - 1 - y);
    uchar* to = out.scanLine(y);
    for (int x = 0; x < w; ++x) std::copy_n(from + (w - 1 - x) * 3, 3, to + x * 3);
  }
  return out;
}

QImage rotate90Clockwise(const QImage& image) {
  const int w = image.width(), h = image.height();
  QImage out(h, w, QImage::Format_RGB888);
  for (int y = 0; y < w; ++y) {
    uchar* to = out.scanLine(y);
    for (int x = 0; x < h; ++x) std::copy_n(image.constScanLine(h - 1 - x) + y * 3, 3, to + x * 3);
  }
  return out;
}

}  // namespace app
