#include "app/core/capture/screen_capture_service.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/capture/capture_display_topology_wire.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

class Swatch : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, 20, 40, QColor(250, 5, 5));
    p.fillRect(20, 0, 20, 40, QColor(5, 5, 250));
  }
};

// The X11 source under a real display: the topology the host would report binds the grab.
TEST(ScreenCaptureDisplayTest, GrabsTheRealDesktopBoundToItsTopology) {
  Swatch window;
  window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setGeometry(2000, 100, 40, 40);  // on the second monitor
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // On screen once the X server shows its red half.
  QTest::qWaitFor([] {
    return QGuiApplication::primaryScreen()->grabWindow(0, 2005, 120, 1, 1).toImage().pixelColor(0, 0) == QColor(250, 5, 5);
  }, 5000);
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  const common::Json b = {{"left", desktop.x()}, {"top", desktop.y()}, {"width", desktop.width()}, {"height", desktop.height()}};
  const common::Json topology = {{"virtualBounds", b},
                                 {"displays", common::Json::array({{{"id", "all"}, {"bounds", b}, {"workArea", b}, {"dpiX", 96}, {"dpiY", 96}}})}};
  ScreenCaptureService service;
  for (int round = 0; round < 2; ++round) {  // the second grab reuses the connection and segment
    const QString path = common::waitForTask(service.captureFullScreen(
        [topology]() -> QCoro::Task<std::optional<CaptureDisplayTopology>> {
          co_return captureDisplayTopologyOfReply(topology);
        }));
    const QImage pixels = service.desktopImage(path);
    ASSERT_EQ(pixels.size(), desktop.size());
    const QPoint at = window.geometry().topLeft() - desktop.topLeft();
    EXPECT_EQ(pixels.pixel(at + QPoint(5, 5)), qRgb(250, 5, 5));
    EXPECT_EQ(pixels.pixel(at + QPoint(25, 5)), qRgb(5, 5, 250));
    EXPECT_EQ(common::waitForTask(service.primaryScreenPhysicalSize()), desktop.size());
    common::waitForTask(service.desktopFileWritten(path));
    EXPECT_EQ(QImage(path).pixel(at + QPoint(25, 5)), qRgb(5, 5, 250));
  }
}

}  // namespace
}  // namespace app
