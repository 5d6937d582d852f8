#include "app/core/ocr/local/ocr_crop.h"

#include <cmath>
#include <optional>

#include "app/core/ocr/local/ocr_image_ops.h"

namespace app {

namespace {

using Matrix = std::array<double, 9>;

// Gauss-Jordan with partial pivoting on an 8 x 9 augmented matrix.
std::optional<std::array<double, 8>> solveLinearSystem(std::array<std::array<double, 9>, 8> m) {
  for (int i = 0; i < 8; ++i) {
    int pivot = i;
    for (int r = i + 1; r < 8; ++r)
      if (std::abs(m[r][i]) > std::abs(m[pivot][i])) pivot = r;
    if (std::abs(m[pivot][i]) < 1e-12) return std::nullopt;
    std::swap(m[pivot], m[i]);
    const double divisor = m[i][i];
    for (int c = i; c < 9; ++c) m[i][c] /= divisor;
    for (int r = 0; r < 8; ++r) {
      if (r == i || m[r][i] == 0) continue;
      const double f = m[r][i];
      for (int c = i; c < 9; ++c) m[r][c] -= f * m[i][c];
    }
  }
  std::array<double, 8> solution{};
  for (int r = 0; r < 8; ++r) solution[r] = m[r][8];
  return solution;
}

std::optional<Matrix> homography(const std::array<OcrPoint, 4>& from, const std::array<OcrPoint, 4>& to) {
  std::array<std::array<double, 9>, 8> system{};
  for (int i = 0; i < 4; ++i) {
    const double x = from[i].x, y = from[i].y, s = to[i].x, t = to[i].y;
    system[2 * i] = {x, y, 1, 0, 0, 0, -x * s, -y * s, s};
    system[2 * i + 1] = {0, 0, 0, x, y, 1, -x * t, -y * t, t};
  }
  const auto h = solveLinearSystem(system);
  if (!h) return std::nullopt;
  return Matrix{(*h)[0], (*h)[1], (*h)[2], (*h)[3], (*h)[4], (*h)[5], (*h)[6], (*h)[7], 1};
}

Matrix affineToHomography(const std::array<OcrPoint, 4>& from, const std::array<OcrPoint, 4>& to) {
  const auto& [x0, y0] = from[0];
  const auto& [x1, y1] = from[1];
  const auto& [x3, y3] = from[3];
  const auto& [s0, t0] = to[0];
  const auto& [s1, t1] = to[1];
  const auto& [s3, t3] = to[3];
  const double c = (x1 - x0) * (y3 - y0) - (x3 - x0) * (y1 - y0);
  if (std::abs(c) < 1e-9) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double m0 = ((s1 - s0) * (y3 - y0) - (s3 - s0) * (y1 - y0)) / c;
  const double m1 = ((s3 - s0) * (x1 - x0) - (s1 - s0) * (x3 - x0)) / c;
  const double m3 = ((t1 - t0) * (y3 - y0) - (t3 - t0) * (y1 - y0)) / c;
  const double m4 = ((t3 - t0) * (x1 - x0) - (t1 - t0) * (x3 - x0)) / c;
  return {m0, m1, s0 - x0 * m0 - y0 * m1, m3, m4, t0 - x0 * m3 - y0 * m4, 0, 0, 1};
}

void sampleBilinear(const QImage& source, double x, double y, uchar* out) {
  const int w = source.width(), h = source.height();
  x = std::clamp(x, 0.0, double(w - 1));
  y = std::clamp(y, 0.0, double(h - 1));
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  const uchar* top = source.constScanLine(y0);
  const uchar* bottom = source.constScanLine(y1);
  for (int c = 0; c < 3; ++c) {
    const double v = top[x0 * 3 + c] * (1 - fx) * (1 - fy) + top[x1 * 3 + c] * fx * (1 - fy) +
                     bottom[x0 * 3 + c] * (1 - fx) * fy + bottom[x1 * 3 + c] * fx * fy;
    out[c] = static_cast<uchar>(std::clamp(std::round(v), 0.0, 255.0));
  }
}

QImage perspectiveWarp(const QImage& source, const std::array<OcrPoint, 4>& corners, int width, int height) {
  const Matrix m = inverseHomography(corners, width, height);
  QImage out(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const double d = m[6] * x + m[7] * y + m[8];
      if (std::abs(d) >= 1e-9)
        sampleBilinear(source, (m[0] * x + m[1] * y + m[2]) / d, (m[3] * x + m[4] * y + m[5]) / d, row + x * 3);
      else
        sampleBilinear(source, corners[0].x, corners[0].y, row + x * 3);
    }
  }
  return out;
}

QImage onePixel() {
  QImage image(1, 1, QImage::Format_RGB888);
  image.fill(Qt::black);
  return image;
}

}  // namespace

Matrix inverseHomography(const std::array<OcrPoint, 4>& corners, double width, double height) {
  const std::array<OcrPoint, 4> rectangle{OcrPoint{0, 0}, {width, 0}, {width, height}, {0, height}};
  if (auto h = homography(rectangle, corners)) return *h;
  return affineToHomography(rectangle, corners);
}

QImage ocrWarpBox(const QImage& source, const OcrTextBox& box) {
  const auto ordered = orderClockwise({box.points.begin(), box.points.end()});
  if (ordered.size() != 4 || source.isNull()) return onePixel();
  const std::array<OcrPoint, 4> p{ordered[0], ordered[1], ordered[2], ordered[3]};
  const auto length = [](const OcrPoint& a, const OcrPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  int width = static_cast<int>(std::round(std::max(length(p[0], p[1]), length(p[3], p[2]))));
  int height = static_cast<int>(std::round(std::max(length(p[0], p[3]), length(p[1], p[2]))));
  if (width <= 0 || height <= 0) return onePixel();
  if (width > kMaxOcrCropWidth) {
    height = std::max(1, static_cast<int>(std::round(double(height) * kMaxOcrCropWidth / width)));
    width = kMaxOcrCropWidth;
  }
  return perspectiveWarp(toOcrRgb(source), p, width, height);
}

bool ocrWarpIsTall(const QImage& warped) { return double(warped.height()) / warped.width() >= 1.5; }

QImage ocrCropByBox(const QImage& source, const OcrTextBox& box) {
  QImage warped = ocrWarpBox(source, box);
  return ocrWarpIsTall(warped) ? rotate90Clockwise(warped) : warped;
}

}  // namespace app
