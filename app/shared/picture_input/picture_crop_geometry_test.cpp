// The picture canvas's image placement and crop mapping at fit and actual zoom, and the crop drag rules.
#include "app/shared/picture_input/picture_crop_geometry.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PictureCropGeometryTest, FitAndActualZoomMapCropRectanglesOntoTheCanvas) {
  const PictureCropGeometry fit(1000, 500, {500, 500}, PictureZoomMode::fit, 3);
  EXPECT_EQ(fit.imageRect(), QRectF(0, 125, 500, 250));
  EXPECT_EQ(fit.imageRectToCanvas({100, 100, 200, 200}), QRectF(50, 175, 100, 100));
  EXPECT_EQ(fit.toImagePoint({50, 175}), QPointF(100, 100));

  // Actual zoom 2 ignores the canvas size: the image is centred at twice its size.
  const PictureCropGeometry actual(1000, 500, {500, 500}, PictureZoomMode::actual, 2);
  EXPECT_EQ(actual.imageRect(), QRectF(-750, -250, 2000, 1000));
  EXPECT_EQ(actual.imageRectToCanvas({100, 100, 200, 200}), QRectF(-550, -50, 400, 400));
  EXPECT_EQ(actual.toImagePoint({-550, -50}), QPointF(100, 100));

  // Missing sizes read as 720 x 480, sizes beyond 4000 are limited, zero canvases scale by 1.
  EXPECT_EQ(PictureCropGeometry(std::nullopt, std::nullopt, {0, 0}, PictureZoomMode::fit, 1).imageSize(), QSizeF(720, 480));
  EXPECT_EQ(PictureCropGeometry(9000, 0, {0, 0}, PictureZoomMode::fit, 1).imageSize(), QSizeF(4000, 1));
  EXPECT_DOUBLE_EQ(PictureCropGeometry::containScale({0, 10}, {100, 100}), 1);
}

TEST(PictureCropGeometryTest, ImagePointsOutsideTheImageAreNoneUnlessClamped) {
  const PictureCropGeometry g(1000, 500, {500, 500}, PictureZoomMode::fit, 1);
  EXPECT_FALSE(g.toImagePoint({500, 200}).has_value()) << "right edge exclusive";
  EXPECT_FALSE(g.toImagePoint({10, 100}).has_value());
  EXPECT_EQ(g.toImagePoint({600, 0}, true), QPointF(1000, 0));
  EXPECT_EQ(g.toImagePoint({0, 125}), QPointF(0, 0)) << "left and top edges inclusive";
}

TEST(PictureCropGeometryTest, CornersGrabWithinEighteenPixelsAndEdgesAreNoGrips) {
  const PictureCropGeometry g(1000, 500, {500, 500}, PictureZoomMode::fit, 1);
  const QRectF crop(100, 100, 400, 200);  // framed at (50, 175, 200, 100)
  const auto hit = [&](QPointF p) { return g.hitCropMode(p, g.toImagePoint(p), crop); };
  EXPECT_EQ(hit({50 + 18, 175}), CropDragMode::topLeft);
  EXPECT_EQ(hit({50 + 18.5, 175}), CropDragMode::move) << "inside the frame, far from the other corners";
  EXPECT_EQ(hit({250, 275}), CropDragMode::bottomRight);
  EXPECT_EQ(hit({150, 176}), CropDragMode::move) << "an edge moves from inside";
  EXPECT_EQ(hit({150, 174}), CropDragMode::create) << "and starts anew from outside";
  EXPECT_EQ(g.hitCropMode({150, 200}, std::nullopt, crop), CropDragMode::create);
  EXPECT_EQ(g.hitCropMode({150, 200}, QPointF(200, 150), std::nullopt), CropDragMode::create);
}

TEST(PictureCropGeometryTest, DragsWorkFromTheStartRectangle) {
  const PictureCropGeometry g(1000, 500, {500, 500}, PictureZoomMode::fit, 1);
  const QRectF base(100, 100, 200, 100);
  // The top-left corner dragged past the bottom-right one spans from the old corner to the pointer.
  EXPECT_EQ(g.updatedCropRect({400, 300}, QPointF(100, 100), base, CropDragMode::topLeft), QRectF(300, 200, 100, 100));
  // A moved 300 x 200 rectangle stops at the right edge.
  EXPECT_EQ(g.updatedCropRect({900, 150}, QPointF(100, 100), QRectF(100, 100, 300, 200), CropDragMode::move),
            QRectF(700, 150, 300, 200));
  EXPECT_EQ(g.updatedCropRect({50, 60}, QPointF(10, 20), std::nullopt, CropDragMode::move), QRectF(10, 20, 40, 40));
  // The smallest rectangle is one pixel, reaching past the edge when both points lie on it.
  EXPECT_EQ(g.normalizeRect({1000, 10}, {1000, 10}), QRectF(1000, 10, 1, 1));
  EXPECT_EQ(g.clampRect({-20, 450, 2000, 0}), QRectF(0, 450, 1000, 1));
}

}  // namespace
}  // namespace app
