#include "app/core/ocr/local/ocr_geometry.h"

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_line.h"

namespace app {
namespace {

struct Map {
  int width, height;
  std::vector<float> values;
  Map(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h, 0.0f) {}
  void fill(int x0, int y0, int x1, int y1, float value = 0.9f) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) values[static_cast<std::size_t>(y) * width + x] = value;
  }
  std::vector<OcrTextBox> boxes(double scale = 1) const {
    return ocrDetectBoxes(height, width, values.data(), int(height / scale), int(width / scale), scale, scale);
  }
};

TEST(OcrGeometry, ThreeRectanglesGiveThreeBoxesInReadingOrder) {
  Map map(200, 100);
  map.fill(120, 10, 180, 30);  // right of the first row
  map.fill(10, 60, 150, 80);   // second row
  map.fill(10, 12, 100, 28);   // left of the first row
  const auto boxes = map.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_LT(boxes[0].left, 10);
  EXPECT_GT(boxes[1].left, 100);
  EXPECT_GT(boxes[2].top, 40);
  // The unclip grows a box outwards around the dilated rectangle, corners clockwise from top-left.
  for (const auto& box : boxes) {
    EXPECT_LT(box.points[0].x, box.points[1].x);
    EXPECT_LT(box.points[1].y, box.points[2].y);
  }
}

// One component however its shape turns away from the row it starts on, and two where a gap
// survives the dilation; maps one pixel wide or high are filled too.
TEST(OcrGeometry, ComponentsFollowTheirShape) {
  struct Rect {
    int x0, y0, x1, y1;
  };
  struct Case {
    const char* name;
    int width, height;
    std::vector<Rect> parts;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"U: the right arm is reached from below", 60, 60, {{10, 5, 16, 50}, {40, 5, 46, 50}, {10, 44, 46, 50}}, 1},
      {"stairs down to the left", 80, 40, {{60, 2, 72, 12}, {56, 6, 68, 16}, {52, 10, 64, 20}, {48, 14, 60, 24}}, 1},
      {"comb joined at the top", 70, 50, {{5, 5, 65, 10}, {5, 5, 10, 40}, {30, 5, 35, 40}, {55, 5, 60, 40}}, 1},
      {"2 px gap closes under dilation", 80, 30, {{5, 5, 35, 20}, {37, 5, 70, 20}}, 1},
      {"3 px gap stays open", 80, 30, {{5, 5, 35, 20}, {38, 5, 70, 20}}, 2},
      {"one row high", 40, 1, {{0, 0, 40, 1}}, 0},
      {"one column wide", 1, 40, {{0, 0, 1, 40}}, 0},
  };
  for (const auto& test : cases) {
    Map map(test.width, test.height);
    for (const auto& r : test.parts) map.fill(r.x0, r.y0, r.x1, r.y1);
    EXPECT_EQ(map.boxes().size(), test.boxes) << test.name;
  }
}

TEST(OcrGeometry, MapsWithoutTextOrTooSmallGiveNoBoxes) {
  Map empty(50, 50);
  EXPECT_TRUE(empty.boxes().empty());
  EXPECT_TRUE(ocrDetectBoxes(0, 50, empty.values.data(), 50, 50, 1, 1).empty());
  Map spike(50, 50);
  spike.fill(20, 20, 21, 21);  // dilates to 3 x 3: a 2 x 2 rectangle fails the size test
  EXPECT_TRUE(spike.boxes().empty());
  Map faint(50, 50);
  faint.fill(5, 5, 40, 20, 0.4f);  // above the bitmap threshold, below the box score
  EXPECT_TRUE(faint.boxes().empty());
  Map nan(50, 50);
  nan.fill(5, 5, 40, 20, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(nan.boxes().empty());
}

// The detector's map around lone gutter digits of 14 px code (hundredths): the rectangle of such a
// blob is mostly its dilation ring and soft edge, so its own pixels decide.
TEST(OcrGeometry, GlyphSizedBlobsAreJudgedByTheirOwnPixels) {
  const std::vector<std::vector<int>> one{
      {0, 2, 9, 3, 2, 0, 0},      {0, 9, 40, 19, 15, 5, 0},  {0, 22, 69, 43, 37, 10, 0}, {1, 47, 77, 56, 38, 19, 1},
      {1, 35, 72, 44, 30, 15, 0}, {0, 17, 75, 71, 68, 43, 5}, {0, 7, 61, 54, 56, 29, 4},  {0, 7, 34, 30, 25, 13, 1},
      {0, 3, 21, 8, 8, 4, 0}};
  const std::vector<std::vector<int>> seven{  // one pixel above the bitmap threshold
      {1, 10, 13, 23, 5}, {2, 23, 40, 21, 4}, {3, 15, 29, 30, 6}, {3, 9, 23, 16, 4}, {3, 19, 22, 22, 4}};
  const auto boxesOf = [](const std::vector<std::vector<int>>& blob) {
    Map map(40, 40);
    for (std::size_t y = 0; y < blob.size(); ++y)
      for (std::size_t x = 0; x < blob[y].size(); ++x) map.values[(y + 10) * 40 + x + 10] = blob[y][x] / 100.0f;
    return map.boxes();
  };
  const auto found = boxesOf(one);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].bottom - found[0].top, found[0].right - found[0].left);  // a tall digit
  EXPECT_TRUE(boxesOf(seven).empty());
}

TEST(OcrGeometry, BoxesStopAtOneThousandInRasterOrder) {
  Map map(500, 500);
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 30; ++col) map.fill(col * 16 + 2, row * 12 + 2, col * 16 + 12, row * 12 + 8);
  const auto boxes = map.boxes();
  ASSERT_EQ(boxes.size(), 1000u);
  double lowest = 0;
  for (const auto& box : boxes) lowest = std::max(lowest, box.top);
  EXPECT_LT(lowest, 34 * 12);  // rows 34 onwards (components 1001 on) were never examined
}

TEST(OcrGeometry, CornersScaleToTheSourceAndClampToItsSize) {
  Map map(100, 40);
  map.fill(0, 5, 100, 20);
  const auto boxes = map.boxes(2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].left, 0);
  EXPECT_EQ(boxes[0].right, 50);  // the source width itself, not width - 1
}

TEST(OcrGeometry, UnclipAndMinimumAreaRectangle) {
  const auto grown = unclipPolygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}});
  const auto quad = minAreaQuad(grown);
  ASSERT_TRUE(quad);
  const auto box = OcrTextBox::fromPoints(*quad);
  EXPECT_NEAR(box.right - box.left, 114.545, 0.01);
  EXPECT_NEAR(box.bottom - box.top, 24.545, 0.01);
  EXPECT_NEAR((box.left + box.right) / 2, 50, 1e-9);

  const auto rotated = minAreaQuad({{0, 5}, {5, 0}, {10, 5}, {5, 10}, {5, 5}});
  ASSERT_TRUE(rotated);
  const double side = std::hypot((*rotated)[0].x - (*rotated)[1].x, (*rotated)[0].y - (*rotated)[1].y);
  EXPECT_NEAR(side, std::sqrt(50.0), 1e-9);
  EXPECT_FALSE(minAreaQuad({{0, 0}, {1, 1}}));
  EXPECT_FALSE(minAreaQuad({{0, 0}, {1, 1}, {2, 2}}));  // degenerate hull
}

TEST(OcrGeometry, HullSimplifyAndClockwiseOrder) {
  const auto hull = convexHull({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {1, 1}});
  EXPECT_EQ(hull, (std::vector<OcrPoint>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));  // clockwise on screen
  EXPECT_EQ(simplifyContour({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}),
            (std::vector<OcrPoint>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  EXPECT_TRUE(orderClockwise({{0, 5}, {5, 0}, {10, 5}, {5, 10}}).empty());
  EXPECT_EQ(orderClockwise({{10, 10}, {0, 0}, {0, 10}, {10, 0}}),
            (std::vector<OcrPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(OcrPoint({12, 3.5}).toString(), "(12.00, 3.50)");
}

TEST(OcrGeometry, ReadingOrderRowsAndLeftEdges) {
  const OcrBox a{50, 0, 60, 10}, b{0, 5, 10, 15}, c{0, 100, 10, 140};
  EXPECT_GT(compareReadingOrder(a, b), 0);  // centres 5 apart: one row, left edge decides
  EXPECT_LT(compareReadingOrder(a, c), 0);
  const OcrBox tallLeft{100, 0, 110, 40}, tallRight{0, 20, 10, 60};
  EXPECT_GT(compareReadingOrder(tallLeft, tallRight), 0);  // 40 high: one row up to 20 apart
  std::vector<OcrBox> boxes{c, a, b};
  sortInReadingOrder(boxes, [](const OcrBox& box) { return box; });
  EXPECT_EQ(boxes[0].left, 0);
  EXPECT_EQ(boxes[1].left, 50);
  EXPECT_EQ(boxes[2].top, 100);
}

}  // namespace
}  // namespace app
