#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/glass_backdrop.h"

namespace app {
namespace {

// A panel that shows its blurred backdrop and nothing else.
class GlassPanel : public QWidget {
 public:
  explicit GlassPanel(QWidget* parent) : QWidget(parent), cache(new GlassBackdropCache(this, 16)) {}
  GlassBackdropCache* cache;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    cache->paint(p, shape);
  }
};

// A page whose left half is red and right half blue; it counts what the glass asks it to draw.
class GlassBackdropTest : public ::testing::Test {
 protected:
  GlassBackdropTest() {
    page.resize(800, 400);
    backdrop = new GlassBackdrop(&page, [this](QPainter& p, const QRect& area) {
      ++paints;
      areas << area;
      p.fillRect(QRect(0, 0, 400, 400), Qt::red);
      p.fillRect(QRect(400, 0, 400, 400), Qt::blue);
    });
    panel = new GlassPanel(&page);
    panel->setGeometry(300, 100, 200, 80);
    page.show();
  }
  QWidget page;
  GlassBackdrop* backdrop;
  GlassPanel* panel;
  int paints = 0;
  QList<QRect> areas;
};

TEST_F(GlassBackdropTest, BlursTheContentAroundThePanelOncePerPlacementAndOnlyWhenReady) {
  QTest::qWait(20);  // a blur would be painted by now
  EXPECT_EQ(paints, 0) << "nothing before the page is ready";
  EXPECT_TRUE(panel->cache->image().isNull());

  backdrop->setReady(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->cache->image().isNull(); }, 1000));
  EXPECT_EQ(paints, 1);
  // The blur reaches 3 sigma past the panel; it is worked out at a quarter of the size.
  EXPECT_EQ(areas.last(), QRect(300, 100, 200, 80).adjusted(-48, -48, 48, 48));
  const QImage image = panel->cache->image();
  EXPECT_EQ(image.size(), QSize(50, 20));
  const QColor left = image.pixelColor(2, 10), middle = image.pixelColor(25, 10), right = image.pixelColor(47, 10);
  EXPECT_GT(left.red(), 200);
  EXPECT_LT(left.blue(), 60);
  EXPECT_GT(right.blue(), 200);
  EXPECT_LT(right.red(), 60);
  EXPECT_NEAR(middle.red(), middle.blue(), 40) << "the edge between the halves is blurred";

  // Repaints reuse it; a move works it out again, once.
  panel->update();
  panel->repaint();
  QTest::qWait(20);  // a second blur would be painted by now
  EXPECT_EQ(paints, 1);
  panel->move(0, 100);
  panel->move(10, 100);
  QTest::qWaitFor([&] { return paints >= 2; }, 2000);
  EXPECT_EQ(paints, 2);
  EXPECT_GT(panel->cache->image().pixelColor(25, 10).red(), 200) << "now over the red half";

  // A page without a backdrop has no blur.
  QWidget other;
  auto* lone = new GlassPanel(&other);
  lone->resize(100, 40);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QTest::qWait(20);  // a blur would be painted by now
  EXPECT_TRUE(lone->cache->image().isNull());
}

}  // namespace
}  // namespace app
