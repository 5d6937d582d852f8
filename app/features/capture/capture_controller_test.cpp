#include "app/features/capture/capture_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "app/core/capture/annotation_text_editor.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/capture/selection_layer.h"
#include "app/core/storage/app_errors.h"
#include "app/core/storage/prefs.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/capture_window_port.h"
#include "app/features/capture/widgets/color_rail.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::Json;
using common::waitForTask;

// The host's side answered at once; the calls are recorded in order. The host process itself is
// covered by the program tests.
class FakeWindow : public CaptureWindowPort {
 public:
  QStringList calls;
  bool visible = false;
  double windowOpacity = 1;
  bool isVisible() const override { return visible; }
  bool isAlwaysOnTop() const override { return false; }
  void setAlwaysOnTop(bool) override {}
  double opacity() const override { return windowOpacity; }
  void setOpacity(double o) override { windowOpacity = o; }
  void setMaximumSize(QSize) override {}
  void hide() override { visible = false, calls << "hide"; }
  quint32 nativeId() const override { return 0; }
  QCoro::Task<void> nextFrame() override { co_return; }
  void requestFrame() override {}
  QCoro::Task<Json> getCaptureDisplayTopology() override {
    const Json b = {{"left", 0}, {"top", 0}, {"width", 800}, {"height", 600}};
    co_return Json{{"virtualBounds", b}, {"displays", Json::array({{{"id", "A"}, {"bounds", b}, {"workArea", b}, {"dpiX", 96}, {"dpiY", 96}}})}};
  }
  QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool d) override { co_return record(d ? "transitionsOff" : "transitionsOn"); }
  QCoro::Task<void> prepareCaptureWindow() override { co_return record("prepareCaptureWindow"); }
  QCoro::Task<void> setCaptureWindowBounds() override { co_return record("setCaptureWindowBounds"); }
  QCoro::Task<void> activateCaptureSurface() override { co_return record("activateCaptureSurface"); }
  QCoro::Task<void> presentCaptureFrame() override { co_return record("presentCaptureFrame"); }
  QCoro::Task<void> restoreCaptureWindowFrame(bool v) override {
    co_return record(v ? "restoreCaptureWindowFrameVisible" : "restoreCaptureWindowFrame");
  }
  QCoro::Task<void> presentRestoredFrame() override {
    visible = true;
    co_return record("presentRestoredFrame");
  }

 private:
  void record(const char* call) { calls << QString::fromLatin1(call); }
};

class PatternSource : public DesktopPixelSource {
 public:
  static QImage desktop() {
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return image;
  }
  QRect virtualBounds(QString*) override { return QRect(0, 0, 800, 600); }
  bool grab(QImage& image, QString*) override { return image = desktop(), true; }
};

class CaptureControllerTest : public ::testing::Test {
 protected:
  CaptureControllerTest()
      : screens(std::make_unique<PatternSource>(), ScreenCaptureFolders{temp.filePath("private"), temp.filePath("docs"), temp.filePath("pics")}) {
    surface.resize(800, 600);
    surface.show();
    navigation.bind({[this]() -> QWidget* { return page; },
                     [this](const QString&) {
                       if (!pagesPainted) return true;  // an overlay that never paints
                       page = new CaptureOverlayPage(*controller, nullptr, nullptr, &surface);
                       page->resize(surface.size());
                       page->show();
                       return true;
                     },
                     [this] { return page != nullptr; },
                     [this] { delete page.data(); }});
  }
  void make(std::function<QCoro::Task<HistoryRecord>(HistoryArchiveInput)> archive = {},
            std::function<bool()> historyEnabled = {}) {
    CaptureControllerDependencies d;
    d.historyEnabled = std::move(historyEnabled);
    d.window = &window;
    d.screens = &screens;
    d.navigation = &navigation;
    d.clipboard = &clipboard;
    d.sessionFolder = temp.filePath("private/tolvane-session");
    d.archiveHistory = std::move(archive);
    d.frameTimeout = 300ms;
    d.historyTimeout = 200ms;
    controller = std::make_unique<CaptureController>(std::move(d));
  }
  bool waitForPhase(CapturePhase phase) {
    return QTest::qWaitFor([&] { return controller->phase() == phase; }, 3000);
  }
  QImage clipboardImage() { return QImage::fromData(*clipboard.png(), "PNG").convertToFormat(QImage::Format_RGB32); }
  QImage sessionCrop() {
    const QStringList files = QDir(temp.filePath("private/tolvane-session")).entryList({"capture-*.png"});
    return files.size() == 1 ? QImage(temp.filePath("private/tolvane-session/" + files[0])).convertToFormat(QImage::Format_RGB32)
                             : QImage();
  }

  QTemporaryDir temp;
  FakeWindow window;
  ScreenCaptureService screens;
  CaptureNavigationPort navigation;
  platform::Clipboard clipboard;
  QWidget surface;
  QPointer<CaptureOverlayPage> page;
  bool pagesPainted = true;
  std::unique_ptr<CaptureController> controller;
  std::vector<HistoryArchiveInput> archived;
};

TEST_F(CaptureControllerTest, HotkeyCaptureRunsTheHostCallsInOrderAndEnterCopiesThePlainCrop) {
  make([this](HistoryArchiveInput input) -> QCoro::Task<HistoryRecord> {
    archived.push_back(input);
    co_return HistoryRecord{};
  });
  window.visible = true;
  QCoro::Task<bool> first = controller->start(CaptureOrigin::globalHotkey);
  EXPECT_FALSE(waitForTask(controller->start(CaptureOrigin::tray))) << "a second press during a start starts nothing";
  ASSERT_TRUE(waitForTask(std::move(first)));
  EXPECT_EQ(controller->phase(), CapturePhase::overlay);
  EXPECT_EQ(window.calls, (QStringList{"transitionsOff", "prepareCaptureWindow", "setCaptureWindowBounds",
                                       "activateCaptureSurface", "presentCaptureFrame"}));
  EXPECT_EQ(window.windowOpacity, 1.0);
  ASSERT_TRUE(page);
  page->setSelection(QRectF(100, 50, 300, 200));
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << controller->state().error.value_or("").toStdString();
  const QImage want = PatternSource::desktop().copy(100, 50, 300, 200);
  EXPECT_EQ(clipboardImage(), want);
  EXPECT_EQ(sessionCrop(), want);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0].originalBytes, archived[0].renderedBytes) << "no marks: the result is the crop";
  EXPECT_EQ(archived[0].draft.fields.width, 300);
  EXPECT_FALSE(archived[0].draft.fields.annotationsJson);
  EXPECT_TRUE(archived[0].draft.fields.title.startsWith(QStringLiteral("未命名截图 ")));
  // From the hotkey over a visible window: it comes back.
  EXPECT_TRUE(window.calls.contains("presentRestoredFrame"));
  EXPECT_EQ(window.calls.last(), "transitionsOn");
  EXPECT_FALSE(page) << "the overlay route is gone";
  controller->acknowledge();
  EXPECT_EQ(controller->phase(), CapturePhase::idle);
}

TEST_F(CaptureControllerTest, TheColourRailFollowsThePointerInsideTheSelectionAndCopiesItsValues) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  ColorRail* rail = page->colorRail();
  ASSERT_TRUE(rail);
  page->setSelection(QRectF(100, 50, 300, 200));
  QTest::mouseMove(page->selectionLayer(), QPoint(500, 400));
  EXPECT_FALSE(rail->isVisible()) << "outside the selection";
  QTest::mouseMove(page->selectionLayer(), QPoint(120, 60));
  ASSERT_TRUE(rail->isVisible());
  EXPECT_EQ(rail->geometry().right() + 1, page->width() - 14);
  ASSERT_TRUE(rail->sample());
  EXPECT_EQ(rail->sample()->pixel, QPoint(120, 60));
  EXPECT_EQ(rail->sample()->color, PatternSource::desktop().pixel(120, 60));
  QTest::mouseClick(rail, Qt::LeftButton, {}, QPoint(40, 120));
  EXPECT_EQ(*clipboard.text(), rail->sample()->clipboardText());
  QTest::mouseClick(rail, Qt::LeftButton, {}, QPoint(ColorRail::kWidth - 20, 20));
  EXPECT_FALSE(rail->isVisible()) << "closed for this capture";
  QTest::mouseMove(page->selectionLayer(), QPoint(130, 70));
  EXPECT_FALSE(rail->isVisible());
  controller->cancel();
}

TEST_F(CaptureControllerTest, HistoryNeedsTheSettingAndTheActiveWorkspace) {
  platform::PreferenceStore store(temp.filePath("preferences.json"));
  Prefs prefs([&store] { return &store; });
  bool setting = true;  // the settings controller's state, written by the dock's history switch
  DockWorkspaceController dock(prefs, [&setting](bool v) { setting = v; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dock.state().loading; }, 3000));
  make(
      [this](HistoryArchiveInput input) -> QCoro::Task<HistoryRecord> {
        archived.push_back(input);
        co_return HistoryRecord{};
      },
      [&] { return dock.archivesCaptures(setting); });
  struct Case {
    bool setting;
    bool workspace;
    bool archives;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}, Case{false, false, false}}) {
    dock.setPreference("history", c.workspace);
    setting = c.setting;  // changed afterwards on the settings page
    archived.clear();
    ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
    page->setSelection(QRectF(10, 10, 40, 30));
    QTest::keyClick(page, Qt::Key_Return);
    ASSERT_TRUE(waitForPhase(CapturePhase::done)) << controller->state().error.value_or("").toStdString();
    EXPECT_EQ(clipboardImage(), PatternSource::desktop().copy(10, 10, 40, 30)) << "the capture itself never depends on it";
    EXPECT_EQ(archived.size(), c.archives ? 1u : 0u) << c.setting << c.workspace;
    controller->acknowledge();
  }
}

TEST_F(CaptureControllerTest, MarksReachTheClipboardAndTheRenderedImageOnlyInCropPixels) {
  make([this](HistoryArchiveInput input) -> QCoro::Task<HistoryRecord> {
    archived.push_back(input);
    co_return HistoryRecord{};
  });
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 400, 300));
  page->toggleTool("rect");
  QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, QPoint(150, 150));
  QTest::mouseMove(page->selectionLayer(), QPoint(200, 190));
  QTest::mouseMove(page->selectionLayer(), QPoint(250, 230));
  QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, QPoint(250, 230));
  page->toggleTool("text");
  QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseMove(page->selectionLayer(), QPoint(380, 330));
  QTest::mouseMove(page->selectionLayer(), QPoint(450, 360));
  QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, QPoint(450, 360));
  ASSERT_EQ(page->marks().size(), 2);
  QTest::qWait(30);
  ASSERT_TRUE(page->selectionLayer()->textEditor());
  QTest::keyClicks(page->selectionLayer()->textEditor(), "Hi");
  QTest::mouseClick(page->selectionLayer(), Qt::LeftButton, {}, QPoint(480, 120));  // commits the text
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << controller->state().error.value_or("").toStdString();
  const QImage plain = PatternSource::desktop().copy(100, 100, 400, 300);
  const QImage copied = clipboardImage();
  ASSERT_EQ(copied.size(), plain.size());
  EXPECT_NE(copied, plain) << "the clipboard holds the marks";
  EXPECT_NE(copied.pixel(50, 50), plain.pixel(50, 50)) << "the rectangle's corner at (150, 150) is (50, 50) in the crop";
  EXPECT_EQ(sessionCrop(), plain);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(QImage::fromData(*archived[0].originalBytes).convertToFormat(QImage::Format_RGB32), plain);
  EXPECT_EQ(QImage::fromData(*archived[0].renderedBytes).convertToFormat(QImage::Format_RGB32), copied);
  const Json marks = *common::parseJson(archived[0].draft.fields.annotationsJson->toStdString());
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]["rect"], (Json{{"left", 50.0}, {"top", 50.0}, {"width", 100.0}, {"height", 80.0}}));
  EXPECT_EQ(marks[1]["text"], "Hi");
  EXPECT_FALSE(window.calls.contains("presentRestoredFrame")) << "a tray capture leaves the window hidden";
}

TEST_F(CaptureControllerTest, AFailingOrHungHistoryStillEndsInDone) {
  make([](HistoryArchiveInput) -> QCoro::Task<HistoryRecord> {
    throw StateError(QStringLiteral("database is locked"));
    co_return HistoryRecord{};
  });
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(10, 10, 50, 50));
  page->confirm();
  ASSERT_TRUE(waitForPhase(CapturePhase::done));
  EXPECT_EQ(clipboardImage().size(), QSize(50, 50));
  controller->acknowledge();

  make([](HistoryArchiveInput) -> QCoro::Task<HistoryRecord> {
    co_await QCoro::sleepFor(60s);  // never answers in time
    co_return HistoryRecord{};
  });
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(10, 10, 60, 40));
  page->confirm();
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << "the history's time-out ends its wait";
  EXPECT_EQ(clipboardImage().size(), QSize(60, 40));
}

TEST_F(CaptureControllerTest, AnOverlayWithoutAFirstFrameFailsAndTheNextCaptureWorks) {
  make();
  pagesPainted = false;
  EXPECT_FALSE(waitForTask(controller->start(CaptureOrigin::tray)));
  EXPECT_EQ(controller->phase(), CapturePhase::error);
  EXPECT_TRUE(controller->state().error->contains(QStringLiteral("首帧"))) << controller->state().error->toStdString();
  EXPECT_TRUE(window.calls.contains("restoreCaptureWindowFrame"));
  EXPECT_FALSE(window.calls.contains("presentCaptureFrame"));
  EXPECT_TRUE(QDir(temp.filePath("private")).entryList({"tolvane_*.png"}).isEmpty() ||
              QTest::qWaitFor([&] { return QDir(temp.filePath("private")).entryList({"tolvane_*.png"}).isEmpty(); }, 2000))
      << "the desktop PNG goes with the failed capture";
  controller->acknowledge();
  pagesPainted = true;
  EXPECT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  EXPECT_FALSE(page);
}

TEST_F(CaptureControllerTest, KeysWithoutASelectionAndArrowsAtTheEdge) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  QTest::keyClick(page, Qt::Key_Return);
  QTest::keyClick(page, Qt::Key_Right);
  EXPECT_EQ(controller->phase(), CapturePhase::overlay) << "confirm without a selection only tells";
  page->setSelection(QRectF(700, 10, 100, 50));
  QTest::keyClick(page, Qt::Key_Right);
  EXPECT_EQ(page->selection(), QRectF(700, 10, 100, 50)) << "at the right edge Arrow Right leaves it";
  QTest::keyClick(page, Qt::Key_Left);
  EXPECT_EQ(page->selection(), QRectF(699, 10, 100, 50));
  QTest::keyPress(page, Qt::Key_Space);
  EXPECT_TRUE(page->moveSelectionHeld());
  QTest::keyRelease(page, Qt::Key_Space);
  EXPECT_FALSE(page->moveSelectionHeld());
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

TEST_F(CaptureControllerTest, CtrlSSavesWhatTheUserSeesAndEndsTheCapture) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 200, 100));
  Mark mark;
  mark.id = QStringLiteral("m1");
  mark.rect = QRectF(120, 120, 60, 40);
  mark.style = MarkStyle::withColor(0xFFFF0000);
  page->addMark(mark);
  QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  const QStringList saved = QDir(temp.filePath("pics/Tolvane")).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
  const QImage picture = QImage(temp.filePath("pics/Tolvane/" + saved[0])).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(200, 100));
  EXPECT_EQ(picture.pixel(20, 20), qRgb(255, 0, 0)) << "the rectangle's corner is in the saved picture";
  EXPECT_EQ(picture.pixel(150, 80), PatternSource::desktop().pixel(250, 180));
}

}  // namespace
}  // namespace app
