#include "app/core/chat/session/ai_image_crop.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(AiImageCropTest, TheInitialCropOfAWideImageIs680By340At160And80) {
  const AiCropRect crop = initialCropRect();
  EXPECT_DOUBLE_EQ(crop.right, 1 - 0.16);
  EXPECT_TRUE(isUsableCrop(crop));
  EXPECT_EQ(cropPixelSize(crop, 1000, 500), QSize(680, 340));
  EXPECT_EQ(cropPixelRect(crop, 1000, 500), QRect(160, 80, 680, 340));
}

TEST(AiImageCropTest, DragsSpanTheSameRectangleEitherWayAndStayInsideTheArea) {
  const QSizeF area(400, 200);
  const QPointF a = cropUnitPosition({40, 20}, area);
  const QPointF b = cropUnitPosition({300, 150}, area);
  const AiCropRect expected{0.1, 0.1, 0.75, 0.75};
  EXPECT_EQ(cropSpanning(a, b), expected);
  EXPECT_EQ(cropSpanning(b, a), expected);
  EXPECT_EQ(cropSpanning(a, cropUnitPosition({-50, 900}, area)), (AiCropRect{0, 0.1, 0.1, 1}));
  EXPECT_EQ(cropUnitPosition({5, 5}, QSizeF(0, 0)), QPointF(1, 1));  // an empty area counts as 1 × 1
}

TEST(AiImageCropTest, TinyCropsAreRefusedAndPixelRectsStayInsideTheImage) {
  EXPECT_FALSE(isUsableCrop(cropSpanning({0.5, 0.5}, {0.5, 0.5})));
  EXPECT_FALSE(isUsableCrop({0.5, 0.5, 0.509, 0.9}));
  EXPECT_FALSE(isUsableCrop({0.5, 0.5, 0.9, 0.505}));
  EXPECT_TRUE(isUsableCrop({0.5, 0.5, 0.52, 0.52}));
  EXPECT_EQ(cropPixelRect({1.0, 0.0, 1.0, 1.0}, 1000, 500), QRect(999, 0, 1, 500));
  EXPECT_EQ(cropPixelRect({0.0, 0.0, 1.0, 1.0}, 3, 0), QRect(0, 0, 3, 1));
  EXPECT_EQ(cropPixelSize({0.0, 0.0, 0.5, 0.5}, 3, 5), QSize(2, 3));  // halves round away from zero
}

}  // namespace
}  // namespace app
