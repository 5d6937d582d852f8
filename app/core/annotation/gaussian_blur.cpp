#include "app/core/annotation/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

std::vector<float> kernelFor(double sigma) {
  if (!(sigma > 0.0)) return {1.0f};
  const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
  std::vector<float> k(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
    k[i + radius] = float(v);
    sum += v;
  }
  for (auto& v : k) v = float(v / sum);
  return k;
}

// One pass along rows (horizontal) of `in`, written transposed into `out` so the second
// pass is again a row pass.
void blurRowsTransposed(const std::vector<float>& in, int width, int height, const std::vector<float>& k,
                        std::vector<float>& out) {
  const int radius = int(k.size() / 2);
  out.assign(in.size(), 0.0f);
  std::vector<float> row(size_t(width + 2 * radius) * 4);
  for (int y = 0; y < height; ++y) {
    const float* src = in.data() + size_t(y) * width * 4;
    for (int x = -radius; x < width + radius; ++x) {
      const int cx = std::clamp(x, 0, width - 1);
      std::copy_n(src + size_t(cx) * 4, 4, row.data() + size_t(x + radius) * 4);
    }
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const float* window = row.data() + size_t(x) * 4;
      for (size_t i = 0; i < k.size(); ++i) {
        const float w = k[i];
        acc[0] += window[i * 4] * w;
        acc[1] += window[i * 4 + 1] * w;
        acc[2] += window[i * 4 + 2] * w;
        acc[3] += window[i * 4 + 3] * w;
      }
      std::copy_n(acc, 4, out.data() + (size_t(x) * height + y) * 4);
    }
  }
}

}  // namespace

QImage gaussianBlurClamped(const QImage& source, double sigmaX, double sigmaY) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  if (w == 0 || h == 0) return image;
  std::vector<float> a(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      float* p = a.data() + (size_t(y) * w + x) * 4;
      p[0] = qRed(row[x]);
      p[1] = qGreen(row[x]);
      p[2] = qBlue(row[x]);
      p[3] = qAlpha(row[x]);
    }
  }
  std::vector<float> b;
  blurRowsTransposed(a, w, h, kernelFor(sigmaX), b);  // b is h wide, w high
  blurRowsTransposed(b, h, w, kernelFor(sigmaY), a);  // back to w wide, h high
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float* p = a.data() + (size_t(y) * w + x) * 4;
      auto c = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
      const int alpha = c(p[3]);
      row[x] = qRgba(std::min(c(p[0]), alpha), std::min(c(p[1]), alpha), std::min(c(p[2]), alpha), alpha);
    }
  }
  return image;
}

}  // namespace app
