#include "platform/system/desktop_grab.h"

#include "platform/system/gui_test_support.h"
#include "platform/system/x_connection.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

// A grab into `image`, or a failure with the grab's reason.
::testing::AssertionResult grabInto(DesktopGrabber& grabber, QImage& image) {
  common::Expected<QImage> grabbed = grabber.grab();
  if (!grabbed) return ::testing::AssertionFailure() << grabbed.error().message.toStdString();
  image = std::move(grabbed).value();
  return ::testing::AssertionSuccess();
}

// The pixel the X server shows at a point of the desktop.
QRgb shownAt(QPoint at) { return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0); }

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
  waitFor([] { return shownAt(QPoint(2100 + 3 * 40 + 20, 320)) == kBlocks[3].rgb(); });
  const QPoint origin = window.geometry().topLeft();

  const common::Expected<DesktopImage> grabbed = DesktopGrab::grab();
  ASSERT_TRUE(grabbed) << grabbed.error().message.toStdString();
  const DesktopImage& image = *grabbed;
  ASSERT_EQ(image.bounds, DesktopGrab::virtualDesktopBounds().value());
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
  waitFor([] { return shownAt(QPoint(330, 230)) == qRgb(200, 10, 30); });
  const QPoint centre = window.geometry().center();

  DesktopGrabber grabber;
  QImage first;
  ASSERT_TRUE(grabInto(grabber, first));
  EXPECT_EQ(first.format(), QImage::Format_RGB32);
  EXPECT_EQ(first.rect(), grabber.virtualDesktopBounds().value());
  EXPECT_EQ(first.pixel(centre), qRgb(200, 10, 30));

  window.colour = QColor(5, 220, 90);
  window.update();
  waitFor([&] { return shownAt(centre) == qRgb(5, 220, 90); });
  QImage second;
  ASSERT_TRUE(grabInto(grabber, second));
  EXPECT_EQ(second.pixel(centre), qRgb(5, 220, 90));
  EXPECT_EQ(first.pixel(centre), qRgb(200, 10, 30)) << "an earlier grab must keep its own pixels";

  // After a quiet period the memory went back, and the next capture's start brought it in again
  // without copying the screen: the grab must still copy it whole.
  window.colour = QColor(30, 40, 250);
  window.update();
  waitFor([&] { return shownAt(centre) == qRgb(30, 40, 250); });
  second = QImage();
  grabber.releasePages();
  ASSERT_TRUE(grabber.warm());
  QImage third;
  ASSERT_TRUE(grabInto(grabber, third));
  EXPECT_EQ(third.pixel(centre), qRgb(30, 40, 250));
  EXPECT_EQ(third.pixel(2, 2), first.pixel(2, 2));
}

// Kilobytes of shared memory this process has resident.
long residentSharedKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssShmem:")) return line.mid(9).trimmed().split(' ').first().toLong();
  return -1;
}

// A release keeps a segment no larger than it is told to keep resident, and gives a larger one back.
TEST(DesktopGrabTest, AReleaseKeepsASegmentWithinWhatMayStayAndGivesBackALargerOne) {
  app();
  DesktopGrabber grabber;
  QImage grabbed;
  ASSERT_TRUE(grabInto(grabber, grabbed));
  const std::size_t bytes = std::size_t(grabbed.sizeInBytes());
  grabbed = QImage();  // the segment is the grabber's alone again
  const long before = residentSharedKb();
  ASSERT_GT(before, long(bytes / 1024) - 8);
  grabber.releasePages(bytes);
  EXPECT_GT(residentSharedKb(), before - 64) << "a segment within the size to keep was given back";
  grabber.releasePages(bytes - 1);
  EXPECT_LT(residentSharedKb(), before - long(bytes / 1024) + 64) << "a larger segment stayed resident";
  // The grab after either release copies the whole desktop.
  ASSERT_TRUE(grabInto(grabber, grabbed));
  EXPECT_EQ(grabbed.size(), grabber.virtualDesktopBounds().value().size());
}

// The grabbed pixels are the grab's shared memory: an image still held keeps them through the
// release of the grabber's memory, the next grabs and the end of the grabber itself.
TEST(DesktopGrabTest, AHeldGrabKeepsItsPixelsThroughReleasesLaterGrabsAndTheGrabbersEnd) {
  app();
  FillWindow window;
  window.colour = QColor(120, 60, 240);
  window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setGeometry(400, 250, 50, 50);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  waitFor([] { return shownAt(QPoint(425, 275)) == qRgb(120, 60, 240); });
  const QPoint centre = window.geometry().center();

  QImage held;
  {
    DesktopGrabber grabber;
    ASSERT_TRUE(grabInto(grabber, held));
    ASSERT_EQ(held.pixel(centre), qRgb(120, 60, 240));
    grabber.releasePages();
    EXPECT_EQ(held.pixel(centre), qRgb(120, 60, 240)) << "released under a held image";
    window.colour = QColor(0, 200, 0);
    window.update();
    waitFor([&] { return shownAt(centre) == qRgb(0, 200, 0); });
    ASSERT_TRUE(grabber.warm());
    QImage next;
    ASSERT_TRUE(grabInto(grabber, next));
    EXPECT_EQ(next.pixel(centre), qRgb(0, 200, 0));
    next = QImage();
    // The segment let go is written again by the next grab; the held one is not.
    ASSERT_TRUE(grabInto(grabber, next));
    EXPECT_EQ(next.pixel(centre), qRgb(0, 200, 0));
  }
  EXPECT_EQ(held.pixel(centre), qRgb(120, 60, 240)) << "the image outlives its grabber";
  EXPECT_EQ(held.constScanLine(1)[4 + 3], 255) << "the padding byte is alpha 255";
}

// A window mapped with the last grab behind it shows the grabbed desktop before anyone paints in
// it, even where the live desktop has changed since the grab.
TEST(DesktopGrabTest, AWindowMappedWithTheGrabBehindItShowsTheGrabBeforeItsFirstPaint) {
  app();
  DesktopGrabber grabber;
  XConnection x;
  ASSERT_TRUE(x.isValid()) << x.error().toStdString();
  const QRect area(600, 300, 80, 60);
  // A 32-bit visual, as a window with an alpha channel has (the capture surface may be one).
  xcb_visualid_t argb = 0;
  for (auto depths = xcb_screen_allowed_depths_iterator(x.screen()); depths.rem && !argb; xcb_depth_next(&depths))
    if (depths.data->depth == 32 && xcb_depth_visuals_length(depths.data) > 0) argb = xcb_depth_visuals(depths.data)->visual_id;
  ASSERT_NE(argb, 0u);
  const xcb_colormap_t colormap = xcb_generate_id(x.get());
  xcb_create_colormap(x.get(), XCB_COLORMAP_ALLOC_NONE, colormap, x.root(), argb);
  // A window nobody paints in: override-redirect, so no window manager frames or delays it.
  const auto makeWindow = [&](bool alpha = false) {
    const xcb_window_t window = xcb_generate_id(x.get());
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1, colormap};
    xcb_create_window(x.get(), alpha ? 32 : XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 3200, 1200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, alpha ? argb : XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | (alpha ? XCB_CW_COLORMAP : 0u),
                      values);
    // The grabber's own connection must find it made.
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    return window;
  };
  const auto pixelOnScreen = [&](QPoint at) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        x.get(), xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), at.x(), at.y(), 1, 1, ~0u), nullptr);
    const QRgb pixel = reply ? (*reinterpret_cast<const quint32*>(xcb_get_image_data(reply)) | 0xFF000000u) : 0;
    std::free(reply);
    return pixel;
  };
  const xcb_window_t early = makeWindow();
  EXPECT_FALSE(grabber.showLastGrabBehind(early)) << "there is no grab yet";
  xcb_destroy_window(x.get(), early);

  FillWindow marker;
  marker.colour = QColor(200, 10, 30);
  marker.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  marker.setGeometry(area);
  marker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));
  waitFor([&] { return pixelOnScreen(area.center()) == qRgb(200, 10, 30); });
  QImage grabbed;
  ASSERT_TRUE(grabInto(grabber, grabbed));
  marker.hide();
  waitFor([&] { return pixelOnScreen(area.center()) != qRgb(200, 10, 30); });
  ASSERT_NE(pixelOnScreen(area.center()), qRgb(200, 10, 30)) << "the marker is still on the screen";

  const xcb_window_t window = makeWindow();
  const common::Expected<void> shown = grabber.showLastGrabBehind(window);
  ASSERT_TRUE(shown) << shown.error().message.toStdString();
  xcb_map_window(x.get(), window);
  xcb_flush(x.get());
  EXPECT_EQ(pixelOnScreen(area.center()), qRgb(200, 10, 30)) << "the window shows no grab before its first paint";
  EXPECT_EQ(pixelOnScreen(QPoint(5, 5)), grabbed.pixel(5, 5));
  // Taken away again, and then there is nothing left to show behind another window.
  grabber.clearBehind(window);
  xcb_destroy_window(x.get(), window);
  xcb_flush(x.get());
  EXPECT_FALSE(grabber.showLastGrabBehind(makeWindow()));

  // The same for a window with an alpha channel: the grab, opaque.
  marker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));
  waitFor([&] { return pixelOnScreen(area.center()) == qRgb(200, 10, 30); });
  ASSERT_TRUE(grabInto(grabber, grabbed));
  marker.hide();
  waitFor([&] { return pixelOnScreen(area.center()) != qRgb(200, 10, 30); });
  const xcb_window_t alphaWindow = makeWindow(true);
  const common::Expected<void> shownAlpha = grabber.showLastGrabBehind(alphaWindow);
  ASSERT_TRUE(shownAlpha) << shownAlpha.error().message.toStdString();
  xcb_map_window(x.get(), alphaWindow);
  xcb_flush(x.get());
  EXPECT_EQ(pixelOnScreen(area.center()), qRgb(200, 10, 30)) << "the 32-bit window shows no grab";
  EXPECT_EQ(pixelOnScreen(QPoint(7, 9)), grabbed.pixel(7, 9));
  grabber.clearBehind(alphaWindow);
  xcb_destroy_window(x.get(), alphaWindow);
  xcb_flush(x.get());
  grabber.clearBehind(0x7fffffff);  // a window that does not exist: nothing happens
}

TEST(DesktopGrabTest, TopologyMatchesTheScreens) {
  app();
  EXPECT_EQ(DesktopGrab::virtualDesktopBounds().value(), QGuiApplication::primaryScreen()->virtualGeometry());
  QList<QRect> expected;
  for (const QScreen* screen : QGuiApplication::screens()) expected.append(screen->geometry());
  QList<QRect> monitors = DesktopGrab::monitorRects().value();
  auto byLeft = [](const QRect& a, const QRect& b) { return a.left() < b.left(); };
  std::sort(expected.begin(), expected.end(), byLeft);
  std::sort(monitors.begin(), monitors.end(), byLeft);
  EXPECT_EQ(monitors, expected);
}

}  // namespace
}  // namespace platform::system
