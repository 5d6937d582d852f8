#include "app/core/ocr/local/ocr_crop.h"

#include <tuple>

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_image_ops.h"

namespace app {
namespace {

QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x % 256, y % 256, (x * 7 + y) % 256));
  return image;
}

OcrTextBox rect(double x0, double y0, double x1, double y1) {
  return OcrTextBox::fromPoints({OcrPoint{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(OcrCrop, AxisAlignedBoxCopiesTheSourcePixels) {
  const QImage source = gradient(200, 50);
  const QImage crop = ocrCropByBox(source, rect(0, 0, 100, 20));
  ASSERT_EQ(crop.size(), QSize(100, 20));
  EXPECT_EQ(crop, source.copy(0, 0, 100, 20));
}

TEST(OcrCrop, SizesTurnsAndDegenerateBoxes) {
  const QImage source = gradient(4200, 120);
  struct Case {
    OcrTextBox box;
    QSize size;
  };
  const Case cases[] = {
      {rect(0, 0, 4096, 40), {2048, 20}},  // capped width
      {rect(0, 0, 30, 60), {60, 30}},      // tall: turned clockwise
      {rect(0, 0, 40, 59), {40, 59}},      // ratio 1.475: not turned
      {rect(0, 0, 40, 60), {60, 40}},      // ratio exactly 1.5: turned
      {rect(5, 5, 5, 5), {1, 1}},          // corners coincide
  };
  for (const auto& c : cases) EXPECT_EQ(ocrCropByBox(source, c.box).size(), c.size);

  const QImage tall = ocrCropByBox(source, rect(0, 0, 30, 60));
  const QImage upright = source.copy(0, 0, 30, 60);
  EXPECT_EQ(tall.pixelColor(0, 0), upright.pixelColor(0, 59));  // (x, y) = warped (y, H - 1 - x)
  EXPECT_EQ(tall, rotate90Clockwise(upright));
}

TEST(OcrCrop, BorderCornersSampleEdgePixels) {
  QImage source(10, 10, QImage::Format_RGB888);
  source.fill(QColor(10, 20, 30));
  const QImage crop = ocrCropByBox(source, rect(0, 0, 10, 10));
  ASSERT_EQ(crop.size(), QSize(10, 10));
  EXPECT_EQ(crop.pixelColor(9, 9), QColor(10, 20, 30));
}

TEST(OcrCrop, HomographyMapsCornersAndFallsBackToAffine) {
  const std::array<OcrPoint, 4> quad{OcrPoint{10, 10}, {110, 20}, {100, 60}, {5, 50}};
  const auto m = inverseHomography(quad, 100, 40);
  const auto map = [&](double x, double y) {
    const double d = m[6] * x + m[7] * y + m[8];
    return OcrPoint{(m[0] * x + m[1] * y + m[2]) / d, (m[3] * x + m[4] * y + m[5]) / d};
  };
  const OcrPoint corners[] = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(map(corners[i].x, corners[i].y).x, quad[i].x, 1e-6);
    EXPECT_NEAR(map(corners[i].x, corners[i].y).y, quad[i].y, 1e-6);
  }
  // Corners 1, 2 and 3 collinear: singular, so corners 0, 1 and 3 define an affine map.
  const std::array<OcrPoint, 4> collinear{OcrPoint{0, 0}, {10, 0}, {5, 5}, {0, 10}};
  const auto affine = inverseHomography(collinear, 20, 10);
  const std::array<double, 9> expected{0.5, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(affine[i], expected[i], 1e-12) << i;
}

TEST(OcrImageOps, ResizeSamplesWithoutHalfPixelOffsetAndNormalises) {
  QImage source(2, 1, QImage::Format_RGB888);
  source.setPixelColor(0, 0, QColor(0, 0, 0));
  source.setPixelColor(1, 0, QColor(255, 255, 255));
  const QImage wide = resizeBilinear(source, 4, 1);
  EXPECT_EQ(wide.pixelColor(0, 0).red(), 0);
  EXPECT_EQ(wide.pixelColor(1, 0).red(), 128);  // source x 0.5
  EXPECT_EQ(wide.pixelColor(3, 0).red(), 255);  // upper neighbour clamped
  const auto chw = normalizeToChw(source, 2, 1);
  EXPECT_EQ(chw, (std::vector<float>{-1, 1, -1, 1, -1, 1}));
  EXPECT_EQ(normalizeToChw(source, 3, 1)[2], -1);  // a missing pixel counts as 0
}

// The resize pixel by pixel, as written down: sample position x * source width / width, the upper
// neighbour clamped, each channel blended along x, then along y, rounded half away from zero.
QImage referenceResize(const QImage& source, int width, int height) {
  QImage out(width, height, QImage::Format_RGB888);
  const auto tap = [](int i, int outSize, int in) {
    const double at = static_cast<double>(i) * in / outSize;
    const int low = std::min(static_cast<int>(at), in - 1);
    return std::tuple{low, std::min(low + 1, in - 1), static_cast<float>(at - low)};
  };
  for (int y = 0; y < height; ++y) {
    const auto [y0, y1, fy] = tap(y, height, source.height());
    for (int x = 0; x < width; ++x) {
      const auto [x0, x1, fx] = tap(x, width, source.width());
      for (int c = 0; c < 3; ++c) {
        const auto at = [&](int px, int py) { return static_cast<int>(source.constScanLine(py)[px * 3 + c]); };
        const float upper = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float lower = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        out.scanLine(y)[x * 3 + c] = static_cast<uchar>(std::clamp(std::lround(upper + (lower - upper) * fy), 0L, 255L));
      }
    }
  }
  return out;
}

TEST(OcrImageOps, ResizeGivesThePixelByPixelValues) {
  QImage source(997, 613, QImage::Format_RGB888);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      source.setPixelColor(x, y, QColor((x * 7) % 256, (x * y) % 256, (3 * y + x / 5) % 256));
  // Enlarged (source rows read by several output rows), shrunk, one side kept, to one row or column.
  const struct {
    QRect from;
    QSize to;
  } cases[] = {{{0, 0, 100, 37}, {193, 48}}, {{5, 3, 37, 11}, {1024, 448}}, {{0, 0, 997, 613}, {321, 97}},
               {{10, 10, 300, 48}, {300, 48}}, {{0, 0, 1, 1}, {8, 48}}, {{2, 2, 50, 30}, {1, 48}},
               {{0, 0, 997, 613}, {1344, 832}}};
  for (const auto& test : cases) {
    const QImage part = source.copy(test.from);
    EXPECT_EQ(resizeBilinear(part, test.to.width(), test.to.height()),
              referenceResize(part, test.to.width(), test.to.height()))
        << test.to.width() << "x" << test.to.height();
  }
}

TEST(OcrImageOps, OnePassResizeGivesTheTwoStepValues) {
  QImage source(997, 613, QImage::Format_RGB888);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixelColor(x, y, QColor(x % 256, (x * y) % 256, (3 * y) % 256));
  // A crop-sized output in one piece and a detector-sized one shared out over the pool.
  for (const QSize size : {QSize(193, 48), QSize(1344, 832)}) {
    std::vector<float> fused(3 * static_cast<std::size_t>(size.width()) * size.height());
    resizeToChw(source, size.width(), size.height(), fused.data());
    EXPECT_EQ(fused, normalizeToChw(resizeBilinear(source, size.width(), size.height()), size.width(), size.height()))
        << size.width();
  }
  // Another normalisation, per channel.
  std::vector<float> imagenet(3 * 4 * 2);
  resizeToChw(source, 4, 2, imagenet.data(), {{0.485, 0.456, 0.406}, {0.229, 0.224, 0.225}});
  const QColor first = source.pixelColor(0, 0);
  EXPECT_FLOAT_EQ(imagenet[0], (first.red() / 255.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(imagenet[8], (first.green() / 255.0f - 0.456f) / 0.224f);
  EXPECT_FLOAT_EQ(imagenet[16], (first.blue() / 255.0f - 0.406f) / 0.225f);
}

}  // namespace
}  // namespace app
