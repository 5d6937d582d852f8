#include "app/core/capture/screen_capture_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/png_encoder.h"
#include "common/async_event.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// Live rectangles answered in turn (the last one repeats) and a desktop painted in quadrants.
class FakeSource : public DesktopPixelSource {
 public:
  explicit FakeSource(QList<QRect> live) : live_(std::move(live)) {}
  QRect virtualBounds(QString*) override { return live_.size() > 1 ? live_.takeFirst() : live_.first(); }
  bool grab(QImage& image, QString* error) override {
    if (failGrab) return *error = QStringLiteral("no pixels"), false;
    image = desktop(current().size());
    return true;
  }
  static QImage desktop(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(255, 0, 0));  // the leftmost monitor's top-left
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, size.height() / 2, qRgb(x % 256, 99, 7));
    return image;
  }
  void warm() override {
    while (holdWarmUp) QThread::msleep(1);
    ++warmed;
  }
  void waitUntilOffScreen(quint32 window, int) override {
    if (window != 0) ++waited;
  }
  void releaseMemory(std::size_t keepUpTo) override {
    keptUpTo = keepUpTo;
    ++released;
  }
  bool failGrab = false;
  std::atomic<bool> holdWarmUp = false;  // a warm-up that takes as long as the test wants
  std::atomic<int> warmed = 0;    // counted on the grab thread
  std::atomic<int> waited = 0;
  std::atomic<int> released = 0;
  std::atomic<std::size_t> keptUpTo = 0;

 private:
  QRect current() const { return live_.first(); }
  QList<QRect> live_;
};

Json topologyJson(int left, int width, int height) {
  const Json b = {{"left", left}, {"top", 0}, {"width", width}, {"height", height}};
  return Json{{"virtualBounds", b},
              {"displays", Json::array({Json{{"id", "A"}, {"bounds", b}, {"workArea", b}, {"dpiX", 96}, {"dpiY", 96}}})}};
}

class ScreenCaptureServiceTest : public ::testing::Test {
 protected:
  std::unique_ptr<ScreenCaptureService> service(QList<QRect> live, FakeSource** fake = nullptr,
                                                CaptureMemoryBudget memory = {}) {
    auto source = std::make_unique<FakeSource>(std::move(live));
    if (fake) *fake = source.get();
    return std::make_unique<ScreenCaptureService>(
        std::move(source), ScreenCaptureFolders{temp.path() + "/private", temp.path() + "/Documents", temp.path() + "/Pictures"},
        common::systemClock(), memory);
  }
  // A reader that answers the given topologies in turn and counts its calls.
  ScreenCaptureService::TopologyReader reader(QList<std::optional<Json>> answers) {
    return [this, answers]() -> QCoro::Task<std::optional<CaptureDisplayTopology>> {
      const int i = std::min<int>(reads++, answers.size() - 1);
      co_return captureDisplayTopologyOfReply(answers[i]);
    };
  }
  QString failureOf(ScreenCaptureService& s, ScreenCaptureService::TopologyReader read) {
    try {
      waitForTask(s.captureFullScreen(read));
    } catch (const CaptureError& e) {
      return e.message();
    }
    return QString();
  }

  QTemporaryDir temp;
  int reads = 0;
};

TEST_F(ScreenCaptureServiceTest, NegativeVirtualLeftGrabsTheWholeDesktopFromItsOrigin) {
  auto s = service({QRect(-1920, 0, 3840, 1080)});
  const QString path = waitForTask(s->captureFullScreen(reader({topologyJson(-1920, 3840, 1080)})));
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("tolvane_"));
  ASSERT_TRUE(s->lastGeometry());
  EXPECT_EQ(s->lastGeometry()->bitmapSize, QSizeF(3840, 1080));
  EXPECT_EQ(s->lastGeometry()->topology.virtualBounds.left, -1920);
  EXPECT_EQ(s->desktopImage(path).pixel(0, 0), qRgb(255, 0, 0));
  // The file is written in the background and is the grabbed pixels, opaque.
  waitForTask(s->desktopFileWritten(path));
  const QImage file(path);
  ASSERT_EQ(file.size(), QSize(3840, 1080));
  EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32), s->desktopImage(path).convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  s->releaseCapture(path);
  EXPECT_TRUE(s->desktopImage(path).isNull());
  s.reset();  // waits for the queued deletion
  EXPECT_FALSE(QFile::exists(path));
}

// The service goes (its window closed) while a capture reads the display topology: the capture that
// resumes touches nothing of it, whose memory is overwritten as a reused allocation would be, and
// ends as closed without grabbing.
TEST_F(ScreenCaptureServiceTest, ACaptureWhoseServiceWentTouchesNothingOfIt) {
  auto source = std::make_unique<FakeSource>(QList<QRect>{QRect(0, 0, 640, 480)});
  common::testing::WipedRoom<ScreenCaptureService> room(0xA5);
  ScreenCaptureService& gone = room.make(
      std::move(source), ScreenCaptureFolders{temp.path() + "/private", temp.path() + "/Documents", temp.path() + "/Pictures"});
  const common::AsyncEvent answered;
  QCoro::Task<QString> capturing = gone.captureFullScreen([answered]() -> QCoro::Task<std::optional<CaptureDisplayTopology>> {
    co_await answered.wait();
    co_return captureDisplayTopologyOfReply(topologyJson(0, 640, 480));
  });
  room.end();
  answered.set();
  try {
    waitForTask(std::move(capturing));
    ADD_FAILURE() << "a capture of a service that went ended with a picture";
  } catch (const CaptureError& e) {
    EXPECT_EQ(e.message(), "截图服务已关闭");
  }
  EXPECT_TRUE(QDir(temp.path() + "/private").entryList(QDir::Files).isEmpty()) << "no desktop file was reserved";
}

TEST_F(ScreenCaptureServiceTest, AServiceEndedWithACaptureStillHeldDeletesItsDesktopFile) {
  auto s = service({QRect(0, 0, 640, 480)});
  const QString path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  waitForTask(s->desktopFileWritten(path));
  ASSERT_TRUE(QFile::exists(path));
  s.reset();  // releases the capture it still holds, whose path the release frees
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ScreenCaptureServiceTest, ADesktopFileIsWrittenOnlyOnceAskedForAndAnUnwrittenOneGoesWithItsCapture) {
  auto s = service({QRect(0, 0, 640, 480)});
  const QString unwritten = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  EXPECT_EQ(QFileInfo(unwritten).size(), 0) << "the name is reserved, the pixels are not written yet";
  s->releaseCapture(unwritten);
  QThread::msleep(2);  // the next file's name is the time in milliseconds
  const QString shown = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  s->writeDesktopFile(shown);
  waitForTask(s->desktopFileWritten(shown));
  EXPECT_EQ(QImage(shown).size(), QSize(640, 480));
  s.reset();
  EXPECT_FALSE(QFile::exists(unwritten));
  EXPECT_FALSE(QFile::exists(shown));
}

TEST_F(ScreenCaptureServiceTest, AKeptDesktopFileOutlivesLaterCapturesAndTheService) {
  auto s = service({QRect(0, 0, 640, 480)});
  const QString kept = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  waitForTask(s->desktopFileWritten(kept));
  s->keepDesktopFile(kept);
  EXPECT_TRUE(s->desktopImage(kept).isNull()) << "the pixels of a kept file are dropped";
  QThread::msleep(2);  // the next file's name is the time in milliseconds
  const QString next = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  ASSERT_NE(next, kept);
  waitForTask(s->desktopFileWritten(next));
  QThread::msleep(2);
  const QString last = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  s.reset();
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_EQ(QImage(kept).size(), QSize(640, 480));
  EXPECT_FALSE(QFile::exists(next)) << "a capture not kept still goes with the next one";
  EXPECT_FALSE(QFile::exists(last));
}

// The wait for the windows hidden for a capture runs while the warm-up of the same capture still
// faults memory in: it never queues behind it.
TEST_F(ScreenCaptureServiceTest, TheWaitForHiddenWindowsDoesNotQueueBehindTheWarmUp) {
  FakeSource* fake = nullptr;
  auto s = service({QRect(0, 0, 640, 480)}, &fake);
  fake->holdWarmUp = true;
  s->warmUp();
  waitForTask(s->waitUntilOffScreen(42, std::chrono::milliseconds(1000)));
  EXPECT_EQ(fake->waited, 1);
  EXPECT_EQ(fake->warmed, 0) << "the warm-up is still under way";
  fake->holdWarmUp = false;
  const QString path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  EXPECT_EQ(fake->warmed, 1) << "the grab comes after the warm-up";
  s->releaseCapture(path);
}

// What a start prepared is kept for a capture soon after it, and goes back after the quiet period.
TEST_F(ScreenCaptureServiceTest, WhatAStartPreparedGoesBackAfterAQuietPeriod) {
  FakeSource* fake = nullptr;
  auto s = service({QRect(0, 0, 640, 480)}, &fake, {.quiet = std::chrono::milliseconds(150)});
  s->prepare();
  EXPECT_TRUE(s->memoryReleasePending());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake->released == 1; }, 5000));
  EXPECT_FALSE(s->memoryReleasePending());
  EXPECT_EQ(fake->keptUpTo, std::size_t(CaptureMemoryBudget{}.restingGrabBytes)) << "a small desktop's grab stays";
}

// What a capture leaves warm for the next one (the desktop's segment) goes back once
// no capture came for the quiet period; a capture meanwhile keeps it, a desktop over the budget
// gives it back as soon as its capture ends.
TEST_F(ScreenCaptureServiceTest, WarmMemoryGoesBackAfterAQuietPeriodOrAtOnceOverTheBudget) {
  const qint64 desktopBytes = 640 * 480 * 4;
  FakeSource* fake = nullptr;
  auto s = service({QRect(0, 0, 640, 480)}, &fake, {.bytes = desktopBytes, .quiet = std::chrono::milliseconds(150)});
  s->warmUp();
  QString path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake->warmed == 1; }, 5000));
  s->releaseCapture(path);
  EXPECT_TRUE(s->memoryReleasePending());
  EXPECT_EQ(fake->released, 0) << "kept for the next capture";

  QThread::msleep(2);  // the next file's name is the time in milliseconds
  path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  EXPECT_FALSE(s->memoryReleasePending()) << "a capture within the quiet period keeps the memory";
  QTest::qWait(300);  // a release would have come by now
  EXPECT_EQ(fake->released, 0);
  s->releaseCapture(path);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake->released == 1; }, 5000));
  EXPECT_FALSE(s->memoryReleasePending());

  QThread::msleep(2);
  FakeSource* large = nullptr;
  auto over = service({QRect(0, 0, 640, 480)}, &large, {.bytes = desktopBytes - 1});
  path = waitForTask(over->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  over->releaseCapture(path);
  EXPECT_FALSE(over->memoryReleasePending());
  EXPECT_TRUE(QTest::qWaitFor([&] { return large->released == 1; }, 5000)) << "over the budget: back at once";
}

// The overlay's drag buffers are kept along with the grab's memory: they count in its budget and
// go back with it.
TEST_F(ScreenCaptureServiceTest, MemoryKeptAlongsideCountsInTheBudgetAndGoesBackWithTheGrabs) {
  const qint64 desktopBytes = 640 * 480 * 4;
  FakeSource* fake = nullptr;
  auto s = service({QRect(0, 0, 640, 480)}, &fake, {.bytes = desktopBytes + 10, .quiet = std::chrono::milliseconds(150)});
  qint64 alongside = 10;
  int released = 0;
  s->keepWarmAlongside([&] { return alongside; }, [&] { ++released; });
  QString path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  s->releaseCapture(path);
  EXPECT_TRUE(s->memoryReleasePending()) << "within the budget";
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return released == 1 && fake->released == 1; }, 5000));

  alongside = 11;
  QThread::msleep(2);  // the next file's name is the time in milliseconds
  path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 640, 480)})));
  s->releaseCapture(path);
  EXPECT_FALSE(s->memoryReleasePending());
  EXPECT_EQ(released, 2) << "over the budget: back at once";
}

TEST_F(ScreenCaptureServiceTest, TopologyMismatchIsRetriedOnceWithAFreshTopologyThenFails) {
  auto s = service({QRect(0, 0, 1920, 1080)});
  EXPECT_EQ(failureOf(*s, reader({topologyJson(0, 3840, 1080)})),
            QStringLiteral("CaptureTopologyChangedException: BitBlt 虚拟桌面 (0,0 1920×1080) 与拓扑 (0,0 3840×1080) 不一致"));
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(s->lastGeometry());
  EXPECT_TRUE(QDir(temp.path() + "/private").entryList(QDir::Files).isEmpty()) << "nothing is written on failure";

  // The display changes during the first copy and stays put for the second.
  reads = 0;
  auto settled = service({QRect(0, 0, 1920, 1080), QRect(0, 0, 2560, 1080), QRect(0, 0, 2560, 1080)});
  const QString path =
      waitForTask(settled->captureFullScreen(reader({topologyJson(0, 1920, 1080), topologyJson(0, 2560, 1080)})));
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(settled->desktopImage(path).size(), QSize(2560, 1080));
}

TEST_F(ScreenCaptureServiceTest, MissingTopologyOrPixelsRefuseTheGrab) {
  FakeSource* fake = nullptr;
  auto s = service({QRect(0, 0, 800, 600)}, &fake);
  EXPECT_EQ(failureOf(*s, reader({std::nullopt})),
            QStringLiteral("无法读取显示器拓扑，已阻止坐标不确定的截图"));
  Json empty = topologyJson(0, 800, 600);
  empty["displays"] = Json::array();
  EXPECT_EQ(failureOf(*s, reader({empty})), QStringLiteral("display topology.displays 为空"));
  fake->failGrab = true;
  EXPECT_EQ(failureOf(*s, reader({topologyJson(0, 800, 600)})), QStringLiteral("复制屏幕像素失败"));
}

TEST_F(ScreenCaptureServiceTest, CropsAreTheGrabbedPixelsAndCheckTheMapping) {
  auto s = service({QRect(0, 0, 800, 600)});
  const QString path = waitForTask(s->captureFullScreen(reader({topologyJson(0, 800, 600)})));
  const CaptureImageMapping mapping =
      CaptureImageMapping::forImage(QSizeF(800, 600), QSizeF(400, 300), s->lastGeometry());
  const QByteArray png = waitForTask(s->cropToPng(path, QRectF(QPointF(10, 140), QPointF(60, 160.5)), mapping));
  const QImage crop = QImage::fromData(png, "PNG");
  ASSERT_EQ(crop.size(), QSize(100, 41));
  const QImage want = FakeSource::desktop(QSize(800, 600)).copy(20, 280, 100, 41);
  EXPECT_EQ(crop.convertToFormat(QImage::Format_RGB32), want);
  EXPECT_FALSE(crop.hasAlphaChannel()) << "an opaque crop is written as RGB";

  const CaptureImageMapping wrong{QSizeF(1920, 1080), QSizeF(400, 300), std::nullopt};
  try {
    waitForTask(s->cropToPng(path, QRectF(0, 0, 10, 10), wrong));
    ADD_FAILURE();
  } catch (const CaptureError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("截图尺寸与覆盖层映射不一致：800×600 / 1920.0×1080.0"));
  }
  // Once released, a crop reads the file (waiting for its write).
  waitForTask(s->desktopFileWritten(path));
  const QString file = temp.path() + "/copy.png";
  QFile::copy(path, file);
  const QImage fromFile = QImage::fromData(waitForTask(s->cropToPng(file, QRectF(QPointF(10, 140), QPointF(60, 160.5)), mapping)));
  EXPECT_EQ(fromFile.convertToFormat(QImage::Format_RGB32), want);
}

TEST_F(ScreenCaptureServiceTest, SaveFolderResolvesLikeTheImageStoreAndWritesOnePicture) {
  auto s = service({QRect(0, 0, 64, 64)});
  const QString documents = temp.path() + "/Documents";
  EXPECT_EQ(s->resolveSaveDirectory(QStringLiteral("shots")), documents + "/shots");
  EXPECT_EQ(s->resolveSaveDirectory(QStringLiteral(" /srv/shots/ ")), QStringLiteral("/srv/shots"));
  EXPECT_EQ(s->resolveSaveDirectory(std::nullopt), temp.path() + "/Pictures/Tolvane");
  EXPECT_EQ(s->resolveSaveDirectory(QStringLiteral("")), temp.path() + "/Pictures/Tolvane");
  EXPECT_EQ(s->resolveSaveDirectory(QStringLiteral("系统图片/Tolvane")), temp.path() + "/Pictures/Tolvane");

  const QByteArray png = encodePngFast(FakeSource::desktop(QSize(64, 64)));
  const QString folder = temp.path() + "/out";
  const QString saved = waitForTask(s->savePngToFolder(png, folder));
  EXPECT_TRUE(QFileInfo(saved).fileName().startsWith("tolvane_"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(saved).fileName()});
  QFile written(saved);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), png);

}

TEST_F(ScreenCaptureServiceTest, ReadOnlyFolderFailsAtTheProbeAndWritesNothing) {
  auto s = service({QRect(0, 0, 64, 64)});
  QString readOnly = temp.path() + "/locked";
  QDir().mkpath(readOnly);
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Folder modes do not bind root; sysfs refuses new files to everyone.
  if (::geteuid() == 0) readOnly = QStringLiteral("/sys/kernel");
  const QStringList before = QDir(readOnly).entryList(QDir::Files | QDir::Hidden);
  try {
    waitForTask(s->savePngToFolder(encodePngFast(FakeSource::desktop(QSize(8, 8))), readOnly));
    ADD_FAILURE();
  } catch (const CaptureError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("保存文件夹不可写：") + readOnly)) << e.message().toStdString();
  }
  EXPECT_EQ(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), before);
}

TEST(PngEncoderTest, RoundTripsAlphaAndOpaqueImages) {
  QImage translucent(300, 257, QImage::Format_ARGB32);
  for (int y = 0; y < translucent.height(); ++y)
    for (int x = 0; x < translucent.width(); ++x) translucent.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, (x + y) % 256));
  const QImage back = QImage::fromData(encodePngFast(translucent), "PNG").convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(back, translucent);
  EXPECT_TRUE(encodePngFast(QImage()).isEmpty());
}

// Opaque pixels are written as RGB, whatever the image's format; one translucent pixel keeps RGBA.
TEST(PngEncoderTest, WritesRgbWhenEveryAlphaIsOpaque) {
  const auto colourType = [](const QByteArray& png) { return int(uchar(png.at(25))); };
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888}) {
    const QImage opaque = FakeSource::desktop(QSize(301, 130)).convertToFormat(format);
    const QByteArray png = encodePngFast(opaque);
    EXPECT_EQ(colourType(png), 2) << format;
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), opaque.convertToFormat(QImage::Format_RGB32))
        << format;
  }
  QImage oneHole = FakeSource::desktop(QSize(64, 300)).convertToFormat(QImage::Format_ARGB32);
  oneHole.setPixel(63, 299, qRgba(10, 20, 30, 254));
  const QByteArray png = encodePngFast(oneHole);
  EXPECT_EQ(colourType(png), 6);
  EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32), oneHole);
}

}  // namespace
}  // namespace app
