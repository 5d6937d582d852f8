#include "app/features/color/color_picker_page.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/annotation/color_sample_codec.h"
#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/color/color_palette_capture_port.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/idle_capture_coordination.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_window_port.h"
#include "app/features/color/color_picker_overlay.h"
#include "app/features/capture/widgets/color_rail.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The host's capture calls, answered at once; the host itself is covered by the program tests.
class HostWindow : public CaptureWindowPort {
 public:
  bool isVisible() const override { return false; }
  bool isAlwaysOnTop() const override { return false; }
  void setAlwaysOnTop(bool) override {}
  double opacity() const override { return 1; }
  void setOpacity(double) override {}
  void setMaximumSize(QSize) override {}
  void hide() override {}
  quint32 nativeId() const override { return 0; }
  QCoro::Task<void> nextFrame() override { co_return; }
  void requestFrame() override {}
  QCoro::Task<std::optional<CaptureDisplayTopology>> getCaptureDisplayTopology() override {
    const Json b = {{"left", 0}, {"top", 0}, {"width", 3840}, {"height", 2160}};
    co_return captureDisplayTopologyOfReply(
        Json{{"virtualBounds", b}, {"displays", Json::array({{{"id", "A"}, {"bounds", b}, {"workArea", b}, {"dpiX", 192}, {"dpiY", 192}}})}});
  }
  QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool) override { co_return; }
  QCoro::Task<void> prepareCaptureWindow() override { co_return; }
  QCoro::Task<void> setCaptureWindowBounds() override { co_return; }
  QCoro::Task<void> activateCaptureSurface() override { co_return; }
  QCoro::Task<void> presentCaptureFrame() override { co_return; }
  QCoro::Task<void> restoreCaptureWindowFrame(bool) override { co_return; }
  QCoro::Task<void> presentRestoredFrame() override { co_return; }
};

// A 3840 x 2160 desktop whose every pixel names its own position.
class FourKSource : public DesktopPixelSource {
 public:
  static QRgb at(int x, int y) { return qRgb(x * 8 % 256, y * 8 % 256, (x / 32 * 8 + y / 32 * 24) % 256); }
  QRect virtualBounds(QString*) override { return QRect(0, 0, 3840, 2160); }
  bool grab(QImage& image, QString*) override {
    image = QImage(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < 2160; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < 3840; ++x) line[x] = at(x, y);
    }
    return true;
  }
};

class RecordingPalette : public ColorPaletteCapturePort {
 public:
  QStringList calls;
  QList<ColorSample> added;
  QCoro::Task<void> showAfterCapture() override { return record("showAfterCapture"); }
  QCoro::Task<void> setSampling(bool s) override { return record(s ? "sampling on" : "sampling off"); }
  QCoro::Task<void> addSample(ColorSample sample) override {
    added << sample;
    co_return;
  }

 private:
  QCoro::Task<void> record(const char* call) {
    calls << QString::fromLatin1(call);
    co_return;
  }
};

// The coordinator's side of a colour requested by a tool window.
// Records the colour handed to a requesting tool window and its restore.
class RequesterCoordination : public IdleCaptureCoordination {
 public:
  std::vector<std::pair<DesktopWindowKind, Json>> delivered;
  std::vector<DesktopWindowKind> restored;
  QCoro::Task<void> deliverGlobalColorSample(DesktopWindowKind kind, ColorSample sample) override {
    delivered.emplace_back(kind, colorSampleJson(sample));
    co_return;
  }
  QCoro::Task<void> restoreAfterGlobalColorPick(DesktopWindowKind kind) override {
    restored.push_back(kind);
    co_return;
  }
};

QString screenshotDir() {
  const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
  QDir().mkpath(dir);
  return dir;
}

void press(QWidget* region, QPointF surfacePoint) {
  const QPointF local = surfacePoint - QPointF(region->pos());
  QMouseEvent event(QEvent::MouseButtonPress, local, region->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(region, &event);
}

void hover(QWidget* region, QPointF surfacePoint) {
  const QPointF local = surfacePoint - QPointF(region->pos());
  QMouseEvent event(QEvent::MouseMove, local, region->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(region, &event);
}

class ColorPickerPageTest : public ::testing::Test {
 protected:
  ColorPickerPageTest()
      : screens(std::make_unique<FourKSource>(), ScreenCaptureFolders{temp.filePath("private"), temp.filePath("docs"), temp.filePath("pics")}) {
    surface.setWindowFlag(Qt::FramelessWindowHint);
    surface.setGeometry(0, 0, 1920, 1080);
    surface.show();
    navigation.bind({[this]() -> QWidget* { return page; },
                     [this](const QString& path) {
                       if (path != CaptureController::kColorPickerRoute) return false;
                       page = new ColorPickerPage(*controller, request, &surface);
                       page->resize(surface.size());
                       page->show();
                       return true;
                     },
                     // As the router does: the page goes once its own event has been handled.
                     [this] { return page != nullptr; }, [this] { page->deleteLater(); }});
    CaptureControllerDependencies d;
    d.window = &window;
    d.screens = &screens;
    d.navigation = &navigation;
    d.palette = &palette;
    d.coordinator = &coordination;
    d.sessionFolder = temp.filePath("private/tolvane-session");
    controller = std::make_unique<CaptureController>(std::move(d));
  }
  ~ColorPickerPageTest() override {
    if (controller->phase() == CapturePhase::colorPicking) waitForTask(controller->cancelCapture());
  }

  QTemporaryDir temp;
  HostWindow window;
  ScreenCaptureService screens;
  CaptureNavigationPort navigation;
  RecordingPalette palette;
  RequesterCoordination coordination;
  QWidget surface;
  QPointer<ColorPickerPage> page;
  std::optional<AnnotationColorPickerRequest> request;
  std::unique_ptr<CaptureController> controller;
};

TEST_F(ColorPickerPageTest, AClickOnTheScaledDesktopReadsTheFlooredPixelAndThePickGoesOn) {
  waitForTask(controller->startColorPicking());
  ASSERT_EQ(controller->phase(), CapturePhase::colorPicking) << controller->state().error.value_or("").toStdString();
  EXPECT_EQ(palette.calls, (QStringList{"sampling on"})) << "the palette window stays hidden while picking";
  ASSERT_TRUE(page);
  ASSERT_EQ(page->bitmap().size(), QSize(3840, 2160));
  ASSERT_EQ(page->overlay()->regions().size(), 1);
  QWidget* region = page->overlay()->regions().front();
  EXPECT_EQ(region->cursor().shape(), Qt::CrossCursor);

  press(region, {100.6, 50.2});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !palette.added.isEmpty(); }, 2000));
  const ColorSample& sample = palette.added.front();
  EXPECT_EQ(sample.pixelPosition, QPointF(201, 100));
  EXPECT_EQ(sample.argb, FourKSource::at(201, 100));
  EXPECT_EQ(sample.screenPosition, QPointF(100.6, 50.2));
  EXPECT_EQ(controller->phase(), CapturePhase::colorPicking) << "palette sampling picks on";
  press(region, {1919.9, 1079.9});
  ASSERT_TRUE(QTest::qWaitFor([&] { return palette.added.size() == 2; }, 2000));
  EXPECT_EQ(palette.added[1].pixelPosition, QPointF(3839, 2159));

  // The card follows the pointer and shows the loupe with the centre cell outlined.
  hover(region, {960.25, 540.25});
  QTest::qWaitFor([&] {
    const ColorPickerCard* shown = page->overlay()->card();
    return shown && !shown->reading() &&
           shown->pos() == ColorPickerOverlay::cardPosition({960.25, 540.25}, {1920, 1080}).toPoint();
  }, 2000);
  ColorPickerCard* card = page->overlay()->card();
  EXPECT_FALSE(card->reading());
  EXPECT_EQ(card->pos(), ColorPickerOverlay::cardPosition({960.25, 540.25}, {1920, 1080}).toPoint());
  const QImage shot = surface.grab().toImage();
  shot.save(QDir(screenshotDir()).filePath("color-picker.png"));
  const QRect loupe(card->loupe()->mapTo(&surface, QPoint(0, 0)), card->loupe()->size());
  const QImage loupeShot = shot.copy(loupe).convertToFormat(QImage::Format_RGB32);
  // Pixel (1920, 1080) sits in the middle cell (40..48); its outline is white, its inside the pixel.
  const auto lightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
  const QRgb outline = loupeShot.pixel(44, 40);
  EXPECT_GT(lightness(outline), lightness(FourKSource::at(1920, 1080)) + 60);
  EXPECT_GT(lightness(outline), lightness(FourKSource::at(1920, 1079)) + 60);
  EXPECT_EQ(loupeShot.pixel(44, 44), FourKSource::at(1920, 1080));
  EXPECT_EQ(loupeShot.pixel(20, 20), FourKSource::at(1917, 1077));

  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::idle; }, 2000));
  EXPECT_EQ(palette.calls, (QStringList{"sampling on", "showAfterCapture", "sampling off"}))
      << "the palette comes up once the surface is gone";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page; }, 1000));
}

TEST_F(ColorPickerPageTest, ASinglePickForASettingsPageKeepsItsSurfaceAndReturnsTheColour) {
  QCoro::Task<std::optional<QRgb>> pick = controller->pickGlobalColor();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page && controller->phase() == CapturePhase::colorPicking; }, 2000))
      << controller->state().error.value_or("").toStdString();
  EXPECT_TRUE(controller->state().preserveMainSurface);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->lastStartTimings().presented > 0; }, 2000))
      << "the surface is presented before anyone can click on it";
  EXPECT_EQ(page->overlay()->regions().size(), 4) << "the bands around the page in the middle";
  EXPECT_EQ(page->effectiveCursor(), QPointF(305.5, 540));
  press(page->overlay()->regions()[0], {10, 10});
  EXPECT_EQ(waitForTask(std::move(pick)), FourKSource::at(20, 20));
  EXPECT_EQ(controller->phase(), CapturePhase::idle);
  EXPECT_FALSE(palette.calls.contains("showAfterCapture")) << "no palette window for a single pick";
}

TEST_F(ColorPickerPageTest, AToolWindowGetsExactlyOneColourAndIsGivenBack) {
  waitForTask(controller->startColorPicking(CaptureOrigin::colorPalette, DesktopWindowKind::aiChat));
  ASSERT_TRUE(page);
  QWidget* region = page->overlay()->regions().front();
  press(region, {100.6, 50.2});
  press(region, {200, 100});
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::idle; }, 2000));
  ASSERT_EQ(coordination.delivered.size(), 1u);
  EXPECT_EQ(coordination.delivered[0].first, DesktopWindowKind::aiChat);
  EXPECT_EQ(coordination.delivered[0].second["pixelX"], 201);
  EXPECT_EQ(palette.added.size(), 1);
  EXPECT_EQ(coordination.restored, std::vector<DesktopWindowKind>{DesktopWindowKind::aiChat});
}

TEST_F(ColorPickerPageTest, ARequestTakesOneColourAndCloses) {
  QList<ColorSample> picked;
  request = AnnotationColorPickerRequest{[&](const ColorSample& s) { picked << s; }};
  waitForTask(controller->startColorPicking());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->requestMode());
  int closes = 0;
  QObject::connect(page, &ColorPickerPage::closeRequested, [&] { ++closes; });
  QWidget* region = page->overlay()->regions().front();
  press(region, {4, 4});
  press(region, {8, 8});
  EXPECT_EQ(picked.size(), 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(palette.added.isEmpty());
}

TEST(ColorPickerGeometry, CutoutCursorRegionsCardAndLoupeWindow) {
  const QRectF cut = ColorPickerPage::preservedSurfaceCutout({1920, 1080});
  EXPECT_EQ(cut, QRectF(QPointF(611, 236), QPointF(1309, 844)));
  EXPECT_EQ(ColorPickerPage::initialCursor({1920, 1080}, cut), QPointF(305.5, 540));
  EXPECT_EQ(ColorPickerPage::initialCursor({1920, 1080}, std::nullopt), QPointF(960, 540));
  const QRectF whole = ColorPickerPage::preservedSurfaceCutout({600, 500});
  EXPECT_EQ(whole, QRectF(0, 0, 600, 500));
  EXPECT_EQ(ColorPickerPage::initialCursor({600, 500}, whole), QPointF(600, 250));
  EXPECT_TRUE(ColorPickerOverlay::hitRegions({600, 500}, whole).isEmpty());
  EXPECT_EQ(ColorPickerOverlay::hitRegions({800, 600}, QRectF(QPointF(0, 100), QPointF(800, 200))).size(), 2);
  EXPECT_EQ(ColorPickerOverlay::hitRegions({800, 600}, QRectF(5, 5, 0, 10)), QList<QRectF>{QRectF(0, 0, 800, 600)});

  struct Card { QPointF cursor; QPointF at; };
  for (const Card c : {Card{{100, 300}, {120, 242}}, Card{{1900, 300}, {1656, 242}}, Card{{500, 10}, {520, 8}},
                       Card{{500, 1079}, {520, 956}}})
    EXPECT_EQ(ColorPickerOverlay::cardPosition(c.cursor, {1920, 1080}), c.at) << c.cursor.x() << "," << c.cursor.y();

  EXPECT_EQ(PrecisePixelLoupe::sourceWindow({1920, 1080}, {0, 0}), QRect(0, 0, 11, 11));
  EXPECT_EQ(PrecisePixelLoupe::centreCell({1920, 1080}, {0, 0}, {88, 88}), QRectF(0, 0, 8, 8));
  EXPECT_EQ(PrecisePixelLoupe::sourceWindow({1920, 1080}, {1919, 500}).left(), 1909);
  EXPECT_EQ(PrecisePixelLoupe::centreCell({1920, 1080}, {1919, 500}, {88, 88}).left(), 80);
  EXPECT_EQ(PrecisePixelLoupe::sourceWindow({4, 3}, {2, 1}), QRect(0, 0, 4, 3));
  EXPECT_EQ(PrecisePixelLoupe::centreCell({4, 3}, {2, 1}, {88, 88}), QRectF(44, 88.0 / 3, 22, 88.0 / 3));
}

TEST(ColorRailTest, ReadsLikeThePickerAndCopiesOnlyOnceDecoded) {
  QImage bitmap(3840, 2160, QImage::Format_RGB32);
  bitmap.fill(Qt::black);
  bitmap.setPixel(201, 100, 0xFF3366CC);
  bitmap.setPixel(201, 101, 0xFFFFFFFF);  // what rounding would have read
  const auto sample = ColorRailSample::of(bitmap, {1920, 1080}, {100.6, 50.3}, QRectF(QPointF(10.4, 5), QPointF(20.5, 25.6)));
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->pixel, QPoint(201, 100));
  EXPECT_EQ(sample->clipboardText(),
            "HEX: #3366CC\nRGB: 51, 102, 204\nHSL: 220deg, 60%, 50%\nCursor: x=101, y=50\nPixel: x=201, y=100\n"
            "Selection: x=10, y=5, w=10, h=21");

  int copies = 0, closes = 0;
  ColorRail rail({[&](const ColorRailSample&) { ++copies; }, [&] { ++closes; }});
  rail.setView(QImage(), {1920, 1080}, {100, 50}, QRectF(0, 0, 10, 10));
  rail.show();
  EXPECT_FALSE(rail.sample()) << "reading: no colour is made up";
  QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(40, 120));
  EXPECT_EQ(copies, 0);
  rail.setView(bitmap, {1920, 1080}, {100.6, 50.3}, QRectF(QPointF(10.4, 5), QPointF(20.5, 25.6)));
  QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(40, 120));
  EXPECT_EQ(copies, 1);
  QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(ColorRail::kWidth - 20, 20));
  EXPECT_EQ(closes, 1);
  rail.grab().save(QDir(screenshotDir()).filePath("color-rail.png"));
}

}  // namespace
}  // namespace app
