#include "app/core/ocr/local/ocr_image_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <QtConcurrent/QtConcurrentMap>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace app {

QImage toOcrRgb(const QImage& image) {
  return image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
}

namespace {

struct Tap {
  int low, high;
  float weight;
};

std::vector<Tap> taps(int outSize, int inSize) {
  std::vector<Tap> result(static_cast<std::size_t>(outSize));
  for (int i = 0; i < outSize; ++i) {
    const double at = static_cast<double>(i) * inSize / outSize;
    const int low = std::min(static_cast<int>(at), inSize - 1);
    result[i] = {low, std::min(low + 1, inSize - 1), static_cast<float>(at - low)};
  }
  return result;
}

// std::lround for the values a blend of two bytes gives: the fraction after truncation is exact
// in float, so the comparison rounds exactly as lround does, without the library call.
long roundHalfAway(float value) {
  const auto whole = static_cast<long>(value);
  const float fraction = value - static_cast<float>(whole);
  return whole + (fraction >= 0.5f) - (fraction <= -0.5f);
}

// out[i] = the blend upper[i] + (lower[i] - upper[i]) * fy rounded as roundHalfAway and clamped to
// a byte, for i in [0, count). Four values a step in SSE2 on x86-64: the same float operations in
// the same order, so the same bytes.
void blendRow(const float* upper, const float* lower, float fy, std::size_t count, uchar* out) {
  std::size_t i = 0;
#if defined(__x86_64__)
  const __m128 weight = _mm_set1_ps(fy), half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
  const __m128i one = _mm_set1_epi32(1);
  for (; i + 4 <= count; i += 4) {
    const __m128 up = _mm_loadu_ps(upper + i);
    const __m128 value = _mm_add_ps(up, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lower + i), up), weight));
    // A blend of bytes lies in 0..255: truncation to 32 bits is the truncation to long.
    const __m128i whole = _mm_cvttps_epi32(value);
    const __m128 fraction = _mm_sub_ps(value, _mm_cvtepi32_ps(whole));
    __m128i rounded = _mm_add_epi32(whole, _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(fraction, half)), one));
    rounded = _mm_sub_epi32(rounded, _mm_and_si128(_mm_castps_si128(_mm_cmple_ps(fraction, minusHalf)), one));
    // Saturating packs clamp to 0..255.
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + i, &bytes, 4);
  }
#endif
  for (; i < count; ++i)
    out[i] = static_cast<uchar>(std::clamp(roundHalfAway(upper[i] + (lower[i] - upper[i]) * fy), 0L, 255L));
}

// Rows [from, to) of the bilinear resize; put(y, row) takes each output row as RGB bytes.
// Each source row is blended along x once and kept while output rows still read it (an enlarged
// image reads one source row for several output rows); the per-value float operations are those
// of a pixel-by-pixel blend, in the same order, so the values are the same.
template <class Put>
void resizeRows(const QImage& source, const std::vector<Tap>& xs, const std::vector<Tap>& ys, int from, int to,
                Put&& put) {
  const int width = static_cast<int>(xs.size());
  struct Blended {
    int row = -1;
    std::vector<float> values;
  };
  Blended rows[2] = {{-1, std::vector<float>(3 * static_cast<std::size_t>(width))},
                     {-1, std::vector<float>(3 * static_cast<std::size_t>(width))}};
  // The blend of source row `row` along x; `other` is the row the caller needs beside it.
  const auto blended = [&](int row, int other) -> const float* {
    for (const auto& kept : rows)
      if (kept.row == row) return kept.values.data();
    Blended& slot = rows[0].row == other ? rows[1] : rows[0];
    const uchar* line = source.constScanLine(row);
    for (int x = 0; x < width; ++x) {
      const uchar* low = line + xs[x].low * 3;
      const uchar* high = line + xs[x].high * 3;
      for (int c = 0; c < 3; ++c) slot.values[x * 3 + c] = low[c] + (high[c] - low[c]) * xs[x].weight;
    }
    slot.row = row;
    return slot.values.data();
  };
  std::vector<uchar> out(3 * static_cast<std::size_t>(width));
  for (int y = from; y < to; ++y) {
    const float* upper = blended(ys[y].low, ys[y].high);
    const float* lower = blended(ys[y].high, ys[y].low);
    blendRow(upper, lower, ys[y].weight, out.size(), out.data());
    put(y, out.data());
  }
}

float normalized(uchar v) { return (v / 255.0f - 0.5f) / 0.5f; }

}  // namespace

QImage resizeBilinear(const QImage& source, int width, int height) {
  QImage out(width, height, QImage::Format_RGB888);
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  resizeRows(source, taps(width, source.width()), taps(height, source.height()), 0, height,
             [bits, stride, width](int y, const uchar* row) { std::memcpy(bits + y * stride, row, 3 * static_cast<std::size_t>(width)); });
  return out;
}

void resizeToChw(const QImage& source, int width, int height, float* out, const OcrNormalisation& normalisation) {
  resizeToChw(source, width, height, OcrWindow{0, 0, width, height}, out, normalisation);
}

void resizeToChw(const QImage& source, int width, int height, const OcrWindow& window, float* out,
                 const OcrNormalisation& normalisation) {
  std::array<std::array<float, 256>, 3> values;
  std::array<std::size_t, 3> planeOf{};
  for (int c = 0; c < 3; ++c) {
    const int p = normalisation.bgr ? 2 - c : c;
    planeOf[c] = static_cast<std::size_t>(p);
    for (int v = 0; v < 256; ++v)
      // In float, as normalizeToChw computes: the default gives exactly its values.
      values[c][v] = (v / 255.0f - static_cast<float>(normalisation.mean[p])) /
                     static_cast<float>(normalisation.deviation[p]);
  }
  const auto allXs = taps(width, source.width());
  const auto allYs = taps(height, source.height());
  const std::vector<Tap> xs(allXs.begin() + window.x, allXs.begin() + window.x + window.width);
  const std::vector<Tap> ys(allYs.begin() + window.y, allYs.begin() + window.y + window.height);
  const int w = window.width, h = window.height;
  const std::size_t plane = static_cast<std::size_t>(w) * h;
  const auto rows = [&](int from, int to) {
    resizeRows(source, xs, ys, from, to, [&](int y, const uchar* row) {
      float* planes[3];
      for (int c = 0; c < 3; ++c) planes[c] = out + planeOf[c] * plane + static_cast<std::size_t>(y) * w;
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) planes[c][x] = values[c][row[x * 3 + c]];
    });
  };
  // A detector input has millions of values: its rows are shared out; a crop's are not worth it.
  constexpr int kRowsPerPart = 32;
  if (plane < (1u << 18)) {
    rows(0, h);
    return;
  }
  std::vector<int> starts;
  for (int y = 0; y < h; y += kRowsPerPart) starts.push_back(y);
  QtConcurrent::blockingMap(starts, [&](int from) { rows(from, std::min(h, from + kRowsPerPart)); });
}

void resizeToChwPadded(const QImage& source, int width, int height, float* out,
                       const OcrNormalisation& normalisation) {
  const int scaled = std::clamp(
      static_cast<int>(std::ceil(static_cast<double>(height) * source.width() / std::max(1, source.height()))), 1,
      width);
  std::vector<float> part(3 * static_cast<std::size_t>(scaled) * height);
  resizeToChw(source, scaled, height, part.data(), normalisation);
  std::fill_n(out, 3 * static_cast<std::size_t>(width) * height, 0.0f);
  for (int row = 0; row < 3 * height; ++row)
    std::copy_n(part.data() + static_cast<std::size_t>(row) * scaled, scaled,
                out + static_cast<std::size_t>(row) * width);
}

void normalizeToChw(const QImage& image, int width, int height, float* out) {
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  for (int y = 0; y < height; ++y) {
    const uchar* row = y < image.height() ? image.constScanLine(y) : nullptr;
    for (int x = 0; x < width; ++x) {
      const bool inside = row && x < image.width();
      for (int c = 0; c < 3; ++c) {
        out[c * plane + static_cast<std::size_t>(y) * width + x] = normalized(inside ? row[x * 3 + c] : 0);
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
