#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/arrow_geometry.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/stroke_outliner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace app {
namespace {

void expectNear(QPointF a, QPointF b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-9);
  EXPECT_NEAR(a.y(), b.y(), 1e-9);
}

TEST(ArrowGeometry, HeadsOfEveryStyle) {
  const QPointF f(0, 0), t(10, 0);
  struct Case { ArrowHeadStyle style; QList<QPointF> points; bool closed; };
  const Case cases[] = {
      {ArrowHeadStyle::open, {{10, 0}, {0, 5.5}, {10, 0}, {0, -5.5}}, false},
      {ArrowHeadStyle::filled, {{10, 0}, {0, 5.5}, {0, -5.5}}, true},
      {ArrowHeadStyle::barbed, {{10, 0}, {0, 5.5}, {4.5, 0}, {0, -5.5}, {10, 0}}, false},
      {ArrowHeadStyle::diamond, {{10, 0}, {4.2, 6.2}, {-2.8, 0}, {4.2, -6.2}}, true},
  };
  for (const Case& c : cases) {
    const ArrowHeadShape head = ArrowGeometry::head(f, c.style, t);
    ASSERT_EQ(head.points.size(), c.points.size());
    for (qsizetype i = 0; i < c.points.size(); ++i) expectNear(head.points[i], c.points[i]);
    EXPECT_EQ(head.closed, c.closed);
  }
  const ArrowHeadShape degenerate = ArrowGeometry::head(t, ArrowHeadStyle::filled, t);
  EXPECT_EQ(degenerate.points, (QList<QPointF>{t, t}));
  EXPECT_FALSE(degenerate.closed);
}

TEST(PathGeometry, DefaultsNormalisationAndBounds) {
  Mark arrow{"a", MarkType::arrow, QRectF(QPointF(0, 0), QPointF(100, 50)), MarkStyle{}, {}, {}, {}, {}};
  EXPECT_EQ(AnnotationPathGeometry::pointsFor(arrow), (QList<QPointF>{{0, 50}, {100, 0}}));
  arrow.pathPoints = {QPointF(0.5, 0.5)};
  EXPECT_EQ(AnnotationPathGeometry::pointsFor(arrow), (QList<QPointF>{{50, 25}}));
  const auto n = AnnotationPathGeometry::normalize({QPointF(7, 4)}, QRectF(2, 0, 0, 2));
  expectNear(n[0], {5, 2});
  EXPECT_TRUE(AnnotationPathGeometry::bounds({}).isNull());
  EXPECT_EQ(AnnotationPathGeometry::bounds({QPointF(1, 1), QPointF(3, 2)}), QRectF(0.5, 0.5, 3, 2));
}

TEST(FreehandGeometry, SamplingAndThinning) {
  using namespace FreehandStrokeGeometry;
  EXPECT_FALSE(pointFromSample({QPointF(1, 1), false, 0.5, 0, 1}).pressure);
  EXPECT_EQ(pointFromSample({QPointF(1, 1), true, 0.5, 0, 1}).pressure, 0.5);
  EXPECT_FALSE(pointFromSample({QPointF(1, 1), true, 0.0, 0, 0}).pressure);
  EXPECT_FALSE(pointFromSample({QPointF(1, 1), true, NAN, 0, 1}).pressure);

  const QList<MarkStrokePoint> one = appendPoint({}, {QPointF(0, 0), {}});
  EXPECT_EQ(appendPoint(one, {QPointF(0.75, 0), {}}).size(), 2);
  EXPECT_EQ(appendPoint(one, {QPointF(0.74, 0), {}}).size(), 1);
  EXPECT_EQ(appendPoint(one, {QPointF(0, 0), {}}).size(), 1);

  const auto moved = transform({{QPointF(5, 5), 0.3}}, QRectF(0, 0, 0, 10), QRectF(10, 10, 50, 20));
  expectNear(moved[0].position, {15, 20});
  EXPECT_EQ(moved[0].pressure, 0.3);
}

TEST(FreehandGeometry, HitTests) {
  using namespace FreehandStrokeGeometry;
  Mark pen{"p", MarkType::pen, QRectF(), MarkStyle{}.copyWith({.strokeWidth = 4}), {}, {},
           {{QPointF(0, 0), {}}, {QPointF(100, 0), {}}}, {}};
  EXPECT_TRUE(hitTest(pen, QPointF(50, 9.9)));
  EXPECT_FALSE(hitTest(pen, QPointF(50, 10.1)));
  EXPECT_TRUE(hitTest(pen, QPointF(50, 15.9), 14));
  Mark rect{"r", MarkType::rect, QRectF(10, 10, 10, 10), MarkStyle{}, {}, {}, {}, {}};
  EXPECT_TRUE(hitTest(rect, QPointF(2, 15)));
  EXPECT_FALSE(hitTest(rect, QPointF(28, 15)));
}

TEST(StrokeOutliner, OutlineIsClosedAndAsWideAsTheStroke) {
  QList<MarkStrokePoint> line;
  for (int i = 0; i <= 100; ++i) line.append({QPointF(i, 50), std::nullopt});
  const MarkStyle style = MarkStyle{}.copyWith({.strokeWidth = 10});
  const QPainterPath outline = FreehandStrokeGeometry::outlinePath(line, style, true);
  const QRectF box = outline.boundingRect();
  EXPECT_GT(box.height(), 5.0);   // thinning narrows, but never below a third of the width
  EXPECT_LT(box.height(), 13.0);  // nor widens much beyond it
  EXPECT_NEAR(box.left(), -box.height() / 2, 3.0);  // capped start reaches behind the first point
  EXPECT_GT(box.right(), 100.0);  // complete strokes reach the last point and cap it
  EXPECT_TRUE(outline.contains(QPointF(50, 50)));
  EXPECT_FALSE(outline.contains(QPointF(50, 58)));

  // A dot gives a round blob, nothing gives an empty path.
  EXPECT_TRUE(FreehandStrokeGeometry::outlinePath({{QPointF(5, 5), {}}}, style, true).contains(QPointF(5, 5)));
  EXPECT_TRUE(FreehandStrokeGeometry::outlinePath({}, style, true).isEmpty());
}

TEST(StrokeOutliner, PressureNarrowsOnlyWhenGiven) {
  auto widthFor = [](std::optional<double> pressure) {
    QList<MarkStrokePoint> line;
    for (int i = 0; i <= 60; ++i) line.append({QPointF(i, 0), pressure});
    StrokeOutlineOptions o;
    o.size = 10;
    o.thinning = 0.28;
    o.simulatePressure = false;
    o.complete = true;
    double minY = 0, maxY = 0;
    for (const QPointF& p : strokeOutline(line, o)) {
      if (p.x() < 20 || p.x() > 40) continue;
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
    return maxY - minY;
  };
  EXPECT_NEAR(widthFor(0.5), 10.0, 0.01);
  EXPECT_NEAR(widthFor(0.0), 10.0 * 2 * (0.5 - 0.28 * 0.5), 0.01);
  EXPECT_NEAR(widthFor(1.0), 10.0 * 2 * (0.5 + 0.28 * 0.5), 0.01);
}

}  // namespace
}  // namespace app
