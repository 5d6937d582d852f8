#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <QString>

namespace app {

struct OcrPoint {
  double x = 0;
  double y = 0;
  // "(12.00, 3.50)"
  QString toString() const;
  bool operator==(const OcrPoint&) const = default;
};

// Four corners (top-left, top-right, bottom-right, bottom-left) and their bounds.
struct OcrTextBox {
  std::array<OcrPoint, 4> points;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static OcrTextBox fromPoints(const std::array<OcrPoint, 4>& points);
};

inline constexpr int kMaxOcrBoxes = 1000;

// Text quadrilaterals of an H x W probability map, in source pixels and reading order.
std::vector<OcrTextBox> ocrDetectBoxes(int height, int width, const float* probabilities, int sourceHeight,
                                       int sourceWidth, double scaleX, double scaleY);

// Top-left, top-right, bottom-right, bottom-left; empty unless four distinct corners come out.
std::vector<OcrPoint> orderClockwise(const std::vector<OcrPoint>& points);
std::optional<std::array<OcrPoint, 4>> minAreaQuad(const std::vector<OcrPoint>& points);
std::vector<OcrPoint> convexHull(std::vector<OcrPoint> points);
std::vector<OcrPoint> simplifyContour(const std::vector<OcrPoint>& points);
std::vector<OcrPoint> unclipPolygon(const std::vector<OcrPoint>& polygon);

// Rows by vertical centre (tolerance max(6, half the smaller height)), then by left edge.
// Not transitive when rows chain, so it must never drive std::sort.
template <class Box>
int compareReadingOrder(const Box& a, const Box& b) {
  const double minHeight = std::min(a.bottom - a.top, b.bottom - b.top);
  const double tolerance = std::max(6.0, 0.5 * std::abs(minHeight));
  const double centreA = (a.top + a.bottom) / 2;
  const double centreB = (b.top + b.bottom) / 2;
  if (std::abs(centreA - centreB) > tolerance) return centreA < centreB ? -1 : 1;
  if (a.left == b.left) return 0;
  return a.left < b.left ? -1 : 1;
}

// Stable insertion order under compareReadingOrder: safe for its chained rows, and the exact
// sorted order wherever the comparison is consistent.
template <class T, class BoxOf>
void sortInReadingOrder(std::vector<T>& items, BoxOf boxOf) {
  for (std::size_t i = 1; i < items.size(); ++i)
    for (std::size_t j = i; j > 0 && compareReadingOrder(boxOf(items[j - 1]), boxOf(items[j])) > 0; --j)
      std::swap(items[j - 1], items[j]);
}

}  // namespace app
