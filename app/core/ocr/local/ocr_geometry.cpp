#include "app/core/ocr/local/ocr_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace app {

namespace {

constexpr float kBitmapThreshold = 0.3f;
constexpr double kBoxScoreThreshold = 0.5;
constexpr double kMinShortSide = 3;
constexpr double kUnclipRatio = 1.6;
constexpr int kDirections[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

double cross(const OcrPoint& o, const OcrPoint& a, const OcrPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
double distance(const OcrPoint& a, const OcrPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// out[x] = a[x] | b[x] | c[x] for `count` bytes, eight bytes a step (the bytes are 0 or 1).
void orBytes(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out,
             std::size_t count) {
  std::size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    std::uint64_t p, q, r;
    std::memcpy(&p, a + x, 8);
    std::memcpy(&q, b + x, 8);
    std::memcpy(&r, c + x, 8);
    p |= q | r;
    std::memcpy(out + x, &p, 8);
  }
  for (; x < count; ++x) out[x] = a[x] | b[x] | c[x];
}

// A pixel is set when any pixel of its 3 x 3 neighbourhood is: the rows ORed along x, then each
// output row the OR of the three blended rows around it.
std::vector<std::uint8_t> dilate3x3(const std::vector<std::uint8_t>& bitmap, int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> across(bitmap.size());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bitmap.data() + y * w;
    std::uint8_t* out = across.data() + y * w;
    if (width == 1) {
      out[0] = in[0];
      continue;
    }
    out[0] = in[0] | in[1];
    orBytes(in, in + 1, in + 2, out + 1, w - 2);
    out[w - 1] = in[w - 2] | in[w - 1];
  }
  std::vector<std::uint8_t> out(bitmap.size());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* mid = across.data() + y * w;
    orBytes(y > 0 ? mid - w : mid, mid, y + 1 < height ? mid + w : mid, out.data() + y * w, w);
  }
  return out;
}

// 8-connected labels in raster order; seeds[k - 1] is the first pixel of component k. The fill
// takes whole runs of set pixels along a row at a time and queues the runs: a text line's
// component is a few hundred runs, not tens of thousands of pixels.
std::vector<std::int32_t> components(const std::vector<std::uint8_t>& bitmap, int width, int height,
                                     std::vector<std::size_t>& seeds) {
  struct Run {
    int y, left, right;  // columns left..right inclusive
  };
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::int32_t> labels(bitmap.size(), 0);
  std::vector<Run> queue;
  // Labels the run of unlabelled set pixels through (x, y) and queues it.
  const auto take = [&](int x, int y, std::int32_t label) {
    const std::size_t row = y * w;
    int left = x, right = x;
    while (left > 0 && bitmap[row + left - 1] && !labels[row + left - 1]) --left;
    while (right + 1 < width && bitmap[row + right + 1] && !labels[row + right + 1]) ++right;
    std::fill(labels.begin() + static_cast<std::ptrdiff_t>(row + left),
              labels.begin() + static_cast<std::ptrdiff_t>(row + right + 1), label);
    queue.push_back({y, left, right});
    return right;
  };
  std::int32_t next = 0;
  for (std::size_t start = 0; start < bitmap.size(); ++start) {
    if (!bitmap[start] || labels[start]) continue;
    seeds.push_back(start);
    ++next;
    queue.clear();
    take(static_cast<int>(start % w), static_cast<int>(start / w), next);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const Run run = queue[head];
      for (const int ny : {run.y - 1, run.y + 1}) {
        if (ny < 0 || ny >= height) continue;
        const std::size_t row = ny * w;
        for (int x = std::max(0, run.left - 1); x <= std::min(width - 1, run.right + 1); ++x)
          if (bitmap[row + x] && !labels[row + x]) x = take(x, ny, next);
      }
    }
  }
  return labels;
}

// Moore-neighbour tracing, clockwise on screen.
std::vector<OcrPoint> traceContour(const std::vector<std::int32_t>& labels, int width, int height, std::int32_t label,
                                   std::size_t seed) {
  const int sx = static_cast<int>(seed % width), sy = static_cast<int>(seed / width);
  std::vector<OcrPoint> contour{{double(sx), double(sy)}};
  int cx = sx, cy = sy, bx = sx - 1, by = sy;
  const auto has = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && labels[static_cast<std::size_t>(y) * width + x] == label;
  };
  const long long limit = 4LL * width * height;
  for (long long step = 0; step < limit; ++step) {
    int from = 0;
    for (int d = 0; d < 8; ++d)
      if (cx + kDirections[d][0] == bx && cy + kDirections[d][1] == by) from = d;
    int found = -1;
    for (int i = 1; i <= 8; ++i) {
      const int d = (from + i) % 8;
      if (has(cx + kDirections[d][0], cy + kDirections[d][1])) {
        found = d;
        break;
      }
    }
    if (found < 0) break;
    const int back = (found + 7) % 8;
    bx = cx + kDirections[back][0];
    by = cy + kDirections[back][1];
    const int nx = cx + kDirections[found][0], ny = cy + kDirections[found][1];
    if (nx == sx && ny == sy) break;
    contour.push_back({double(nx), double(ny)});
    cx = nx;
    cy = ny;
  }
  return contour;
}

// The map pixels that the quadrilateral's bounding box covers, clamped to the map.
struct PixelBounds {
  int x0, y0, x1, y1;
};

PixelBounds pixelBounds(const std::array<OcrPoint, 4>& quad, int width, int height) {
  double minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
  for (const auto& p : quad) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {std::clamp(static_cast<int>(std::floor(minX)), 0, width - 1),
          std::clamp(static_cast<int>(std::floor(minY)), 0, height - 1),
          std::clamp(static_cast<int>(std::ceil(maxX)), 0, width - 1),
          std::clamp(static_cast<int>(std::ceil(maxY)), 0, height - 1)};
}

// The mean over the pixels whose centres lie inside the quadrilateral by the even-odd rule. Each
// row's edge crossings are worked out once: a centre is inside when it lies left of an odd number
// of them.
double boxScore(const std::array<OcrPoint, 4>& quad, const float* map, int width, int height) {
  const auto [x0, y0, x1, y1] = pixelBounds(quad, width, height);
  if (!(x0 < x1 && y0 < y1)) return map[static_cast<std::size_t>(y0) * width + x0];
  double sum = 0;
  long long count = 0;
  for (int y = y0; y <= y1; ++y) {
    const double centreY = y + 0.5;
    std::array<double, 4> crossings{};
    std::size_t edges = 0;
    for (std::size_t i = 0, j = quad.size() - 1; i < quad.size(); j = i++) {
      const auto& pi = quad[i];
      const auto& pj = quad[j];
      if ((pi.y > centreY) != (pj.y > centreY))
        crossings[edges++] = (pj.x - pi.x) * (centreY - pi.y) / (pj.y - pi.y) + pi.x;
    }
    for (int x = x0; x <= x1; ++x) {
      const double centreX = x + 0.5;
      bool inside = false;
      for (std::size_t e = 0; e < edges; ++e) inside ^= centreX < crossings[e];
      if (inside) {
        sum += map[static_cast<std::size_t>(y) * width + x];
        ++count;
      }
    }
  }
  return count ? sum / static_cast<double>(count) : 0;
}

// The mean over the component's own pixels (those above the bitmap threshold) within the
// rectangle's bounds: the part of the rectangle that the dilation ring and the blob's soft edge
// take is large for a glyph-sized component (a lone digit or brace) and small for a line.
double ownPixelScore(const std::array<OcrPoint, 4>& quad, const float* map, const std::vector<std::uint8_t>& bitmap,
                     const std::vector<std::int32_t>& labels, std::int32_t label, int width, int height) {
  const auto [x0, y0, x1, y1] = pixelBounds(quad, width, height);
  double sum = 0;
  long long count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (bitmap[i] && labels[i] == label) {
        sum += map[i];
        ++count;
      }
    }
  return count ? sum / static_cast<double>(count) : 0;
}

double signedArea(const std::vector<OcrPoint>& polygon) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

double perimeter(const std::vector<OcrPoint>& polygon) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) sum += distance(polygon[i], polygon[(i + 1) % polygon.size()]);
  return sum;
}

}  // namespace

QString OcrPoint::toString() const {
  return QStringLiteral("(%1, %2)").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
}

OcrTextBox OcrTextBox::fromPoints(const std::array<OcrPoint, 4>& points) {
  OcrTextBox box{points, points[0].x, points[0].y, points[0].x, points[0].y};
  for (const auto& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

std::vector<OcrPoint> orderClockwise(const std::vector<OcrPoint>& points) {
  if (points.size() != 4) return {};
  std::size_t topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    const auto& p = points[i];
    if (p.x + p.y < points[topLeft].x + points[topLeft].y) topLeft = i;
    if (p.x - p.y > points[topRight].x - points[topRight].y) topRight = i;
    if (p.x + p.y > points[bottomRight].x + points[bottomRight].y) bottomRight = i;
    if (p.x - p.y < points[bottomLeft].x - points[bottomLeft].y) bottomLeft = i;
  }
  const std::size_t chosen[] = {topLeft, topRight, bottomRight, bottomLeft};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (chosen[i] == chosen[j]) return {};
  return {points[topLeft], points[topRight], points[bottomRight], points[bottomLeft]};
}

std::vector<OcrPoint> convexHull(std::vector<OcrPoint> points) {
  std::sort(points.begin(), points.end(), [](const OcrPoint& a, const OcrPoint& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  const auto chain = [](auto begin, auto end) {
    std::vector<OcrPoint> out;
    for (auto it = begin; it != end; ++it) {
      while (out.size() >= 2 && cross(out[out.size() - 2], out.back(), *it) <= 0) out.pop_back();
      out.push_back(*it);
    }
    if (!out.empty()) out.pop_back();
    return out;
  };
  auto lower = chain(points.begin(), points.end());
  const auto upper = chain(points.rbegin(), points.rend());
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

std::vector<OcrPoint> simplifyContour(const std::vector<OcrPoint>& points) {
  if (points.size() < 3) return points;
  std::vector<OcrPoint> kept;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = points[(i + n - 1) % n];
    const auto& p = points[i];
    const auto& b = points[(i + 1) % n];
    if (std::abs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) > 1e-9) kept.push_back(p);
  }
  return kept.size() < 3 ? points : kept;
}

std::optional<std::array<OcrPoint, 4>> minAreaQuad(const std::vector<OcrPoint>& points) {
  if (points.size() < 3) return std::nullopt;
  const auto hull = convexHull(points);
  if (hull.size() < 3) return std::nullopt;
  std::optional<std::array<OcrPoint, 4>> best;
  double bestArea = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const auto& a = hull[i];
    const auto& b = hull[(i + 1) % hull.size()];
    const double length = distance(a, b);
    if (length < 1e-9) continue;
    const OcrPoint u{(b.x - a.x) / length, (b.y - a.y) / length};
    const OcrPoint v{-u.y, u.x};
    double m = std::numeric_limits<double>::infinity(), l = -m, h = m, g = -m;
    for (const auto& p : hull) {
      const double pu = p.x * u.x + p.y * u.y;
      const double pv = p.x * v.x + p.y * v.y;
      m = std::min(m, pu);
      l = std::max(l, pu);
      h = std::min(h, pv);
      g = std::max(g, pv);
    }
    const double area = (l - m) * (g - h);
    if (area < bestArea) {
      bestArea = area;
      const auto at = [&](double su, double sv) { return OcrPoint{su * u.x + sv * v.x, su * u.y + sv * v.y}; };
      best = std::array<OcrPoint, 4>{at(m, h), at(l, h), at(l, g), at(m, g)};
    }
  }
  return best;
}

std::vector<OcrPoint> unclipPolygon(const std::vector<OcrPoint>& polygon) {
  const double area = signedArea(polygon);
  const double length = perimeter(polygon);
  if (length <= 0) return polygon;
  const double offset = std::abs(area) * kUnclipRatio / length;
  if (offset <= 0) return polygon;
  const double sign = area > 0 ? 1 : -1;
  const auto normal = [sign](const OcrPoint& from, const OcrPoint& to) {
    const OcrPoint e{to.x - from.x, to.y - from.y};
    const double norm = std::hypot(e.x, e.y);
    if (norm < 1e-9) return OcrPoint{};
    return OcrPoint{e.y / norm * sign, -e.x / norm * sign};
  };
  std::vector<OcrPoint> out;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& u = polygon[(i + n - 1) % n];
    const auto& v = polygon[i];
    const auto& x = polygon[(i + 1) % n];
    const OcrPoint na = normal(u, v), nb = normal(v, x);
    const OcrPoint b{na.x + nb.x, na.y + nb.y};
    const double norm = std::hypot(b.x, b.y);
    if (norm >= 1e-9) {
      const double k = norm / 2 < 0.001 ? 4 : std::min(2 / norm, 4.0);
      out.push_back({v.x + b.x / norm * k * offset, v.y + b.y / norm * k * offset});
    } else {
      out.push_back({v.x + na.x * offset, v.y + na.y * offset});
    }
  }
  return out;
}

std::vector<OcrTextBox> ocrDetectBoxes(int height, int width, const float* probabilities, int sourceHeight,
                                       int sourceWidth, double scaleX, double scaleY) {
  if (height < 1 || width < 1) return {};
  const std::size_t size = static_cast<std::size_t>(height) * width;
  std::vector<std::uint8_t> bitmap(size);
  for (std::size_t i = 0; i < size; ++i) bitmap[i] = probabilities[i] > kBitmapThreshold ? 1 : 0;
  const auto dilated = dilate3x3(bitmap, width, height);
  std::vector<std::size_t> seeds;
  const auto labels = components(dilated, width, height, seeds);

  std::vector<OcrTextBox> boxes;
  for (std::size_t k = 0; k < seeds.size() && boxes.size() < kMaxOcrBoxes; ++k) {
    const auto label = static_cast<std::int32_t>(k + 1);
    const auto contour = traceContour(labels, width, height, label, seeds[k]);
    if (contour.size() < 4) continue;
    const auto simplified = simplifyContour(contour);
    if (simplified.size() < 4) continue;
    const auto quad = minAreaQuad(simplified);
    if (!quad) continue;
    const auto& q = *quad;
    if (std::min(distance(q[0], q[1]), distance(q[1], q[2])) < kMinShortSide) continue;
    if (boxScore(q, probabilities, width, height) < kBoxScoreThreshold &&
        ownPixelScore(q, probabilities, bitmap, labels, label, width, height) < kBoxScoreThreshold)
      continue;
    const auto expanded = minAreaQuad(unclipPolygon({q.begin(), q.end()}));
    if (!expanded) continue;
    std::vector<OcrPoint> scaled;
    for (const auto& p : *expanded)
      scaled.push_back({std::clamp(p.x / scaleX, 0.0, double(sourceWidth)),
                        std::clamp(p.y / scaleY, 0.0, double(sourceHeight))});
    const auto ordered = orderClockwise(scaled);
    if (ordered.size() != 4) continue;
    boxes.push_back(OcrTextBox::fromPoints({ordered[0], ordered[1], ordered[2], ordered[3]}));
  }
  sortInReadingOrder(boxes, [](const OcrTextBox& box) -> const OcrTextBox& { return box; });
  return boxes;
}

}  // namespace app
