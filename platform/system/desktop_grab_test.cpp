#include "platform/system/desktop_grab.h"

#include "platform/system/gui_test_support.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

// Four fixed blocks of 40x40 in a row.
const QColor kBlocks[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(18, 52, 86)};

class BlocksWindow : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int i = 0; i < 4; ++i) painter.fillRect(i * 40, 0, 40, 40, kBlocks[i]);
  }
};

TEST(DesktopGrabTest, WindowOfKnownColoursIsCopiedPixelForPixel) {
  app();
  BlocksWindow window;
  window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setGeometry(2100, 300, 160, 40);  // on the second monitor: offsets must hold there too
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(300);
  const QPoint origin = window.geometry().topLeft();

  DesktopImage image;
  QString error;
  ASSERT_TRUE(DesktopGrab::grab(image, &error)) << error.toStdString();
  ASSERT_EQ(image.bounds, DesktopGrab::virtualDesktopBounds());
  ASSERT_EQ(image.bgra.size(), qsizetype(image.bounds.width()) * image.bounds.height() * 4);
  const auto* bytes = reinterpret_cast<const uchar*>(image.bgra.constData());
  int mismatches = 0;
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < 40; ++y)
      for (int x = i * 40; x < i * 40 + 40; ++x) {
        const QPoint p = origin + QPoint(x, y) - image.bounds.topLeft();
        const uchar* px = bytes + (qsizetype(p.y()) * image.bounds.width() + p.x()) * 4;
        const QColor& want = kBlocks[i];
        if (px[0] != want.blue() || px[1] != want.green() || px[2] != want.red() || px[3] != 255) ++mismatches;
      }
  EXPECT_EQ(mismatches, 0) << "window at " << origin.x() << "," << origin.y();
}

class FillWindow : public QRasterWindow {
 public:
  QColor colour;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 0, width(), height()), colour); }
};

// One grabber keeps its connection and segment: a second grab must still see what changed.
TEST(DesktopGrabTest, ReusedGrabberSeesTheScreenAsItIsNow) {
  app();
  FillWindow window;
  window.colour = QColor(200, 10, 30);
  window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setGeometry(300, 200, 60, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(300);
  const QPoint centre = window.geometry().center();

  DesktopGrabber grabber;
  QImage first;
  QString error;
  ASSERT_TRUE(grabber.grab(first, &error)) << error.toStdString();
  EXPECT_EQ(first.format(), QImage::Format_RGB32);
  EXPECT_EQ(first.rect(), grabber.virtualDesktopBounds());
  EXPECT_EQ(first.pixel(centre), qRgb(200, 10, 30));

  window.colour = QColor(5, 220, 90);
  window.update();
  QTest::qWait(300);
  QImage second;
  ASSERT_TRUE(grabber.grab(second, &error)) << error.toStdString();
  EXPECT_EQ(second.pixel(centre), qRgb(5, 220, 90));
  EXPECT_EQ(first.pixel(centre), qRgb(200, 10, 30)) << "an earlier grab must keep its own pixels";
}

TEST(DesktopGrabTest, TopologyMatchesTheScreens) {
  app();
  EXPECT_EQ(DesktopGrab::virtualDesktopBounds(), QGuiApplication::primaryScreen()->virtualGeometry());
  QList<QRect> expected;
  for (const QScreen* screen : QGuiApplication::screens()) expected.append(screen->geometry());
  QList<QRect> monitors = DesktopGrab::monitorRects();
  auto byLeft = [](const QRect& a, const QRect& b) { return a.left() < b.left(); };
  std::sort(expected.begin(), expected.end(), byLeft);
  std::sort(monitors.begin(), monitors.end(), byLeft);
  EXPECT_EQ(monitors, expected);
}

}  // namespace
}  // namespace platform::system
