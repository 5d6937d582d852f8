#include "app/features/capture/capture_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/selection_layer.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/features/capture/capture_early_cancel.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/capture_shortcuts.h"
#include "app/features/capture/capture_window_port.h"
#include "app/features/capture/pin/pinned_snapshot_card.h"
#include "app/features/capture/pin/pinned_snapshot_menu.h"
#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/shared/widgets/view_environment.h"
#include "app/features/capture/idle_capture_coordination.h"
#include "app/features/capture/testing/capture_test_fakes.h"
#include "app/features/capture/widgets/color_rail.h"
#include "app/features/capture/widgets/display_control.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::Json;
using common::waitForTask;

using testing::FakeWindow;
using testing::PatternSource;

// Keeps the last desktop it handed out: once that copy is detached, no one else holds its pixels.
class RememberingSource : public PatternSource {
 public:
  bool grab(QImage& image, QString* error) override {
    if (!PatternSource::grab(image, error)) return false;
    lastGrab = image;
    return true;
  }
  void waitUntilOffScreen(quint32 window, int) override { waitedOffScreen.append(window); }
  QImage lastGrab;
  QList<quint32> waitedOffScreen;  // written on the grab thread before each grab
};

class CaptureControllerTest : public ::testing::Test {
 protected:
  CaptureControllerTest()
      : screens(rememberingSource(), ScreenCaptureFolders{temp.filePath("private"), temp.filePath("docs"), temp.filePath("pics")}) {
    surface.resize(800, 600);
    surface.show();
    navigation.bind({[this]() -> QWidget* { return page; },
                     [this](const QString&) {
                       if (!pagesPainted) return true;  // an overlay that never paints
                       page = new CaptureOverlayPage(*controller, settings, nullptr, nullptr, &surface);
                       page->resize(surface.size());
                       page->show();
                       return true;
                     },
                     [this] { return page != nullptr; },
                     [this] { delete page.data(); }});
  }
  void make(std::function<QCoro::Task<HistoryRecord>(HistoryArchiveInput)> archive = {},
            std::function<bool()> historyEnabled = {}, ToolWindowCaptureCoordination* coordinator = nullptr) {
    CaptureControllerDependencies d;
    d.coordinator = coordinator;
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

  std::unique_ptr<DesktopPixelSource> rememberingSource() {
    auto made = std::make_unique<RememberingSource>();
    source = made.get();
    return made;
  }

  QTemporaryDir temp;
  FakeWindow window;
  RememberingSource* source = nullptr;  // owned by the service
  ScreenCaptureService screens;
  CaptureNavigationPort navigation;
  platform::Clipboard clipboard;
  // A settings controller of its own preferences, for a test that changes the shortcut table.
  struct SettingsFixture {
    explicit SettingsFixture(const QString& file) : store(file) {}
    platform::PreferenceStore store;
    Prefs prefs{[this] { return &store; }};
    DirectoryAccessValidator validator;
    SettingsController controller{prefs, nullptr, validator};
  };
  std::unique_ptr<SettingsFixture> settingsStore;  // outlives the pages
  SettingsController* settings = nullptr;          // none: the default shortcut table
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

// The overlay goes once the pixels are cut, and the clipboard holds the image before any file is
// written: both are so when history archives; the session crop is on disk when the capture is
// done. Opaque pixels go as RGB.
TEST_F(CaptureControllerTest, TheOverlayGoesAtOnceAndTheFilesComeAfterTheClipboard) {
  bool overlayGoneAtArchive = false;
  bool clipboardFilledAtArchive = false;
  make([&](HistoryArchiveInput) -> QCoro::Task<HistoryRecord> {
    overlayGoneAtArchive = !page && window.windowOpacity == 1.0;
    clipboardFilledAtArchive = clipboard.png().has_value();
    co_return HistoryRecord{};
  });
  clipboard.setText(QStringLiteral("before"));
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(10, 20, 64, 48));
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << controller->state().error.value_or("").toStdString();
  EXPECT_TRUE(overlayGoneAtArchive);
  EXPECT_TRUE(clipboardFilledAtArchive);
  const QByteArray png = *clipboard.png();
  EXPECT_EQ(int(uchar(png.at(25))), 2) << "an opaque crop is an RGB PNG";
  EXPECT_EQ(clipboardImage(), PatternSource::desktop().copy(10, 20, 64, 48));
  EXPECT_EQ(sessionCrop(), PatternSource::desktop().copy(10, 20, 64, 48));
}

TEST_F(CaptureControllerTest, ACaptureAskedForWhileTheLastOneWritesItsFilesStartsWhenTheyAreWritten) {
  common::AsyncEvent archiveMayEnd;
  bool archiving = false;
  make([&](HistoryArchiveInput) -> QCoro::Task<HistoryRecord> {
    archiving = true;
    co_await archiveMayEnd.wait();
    co_return HistoryRecord{};
  });
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(10, 20, 64, 48));
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return archiving; }, 5000));

  std::optional<bool> started;
  auto next = [&]() -> QCoro::Task<void> { started = co_await controller->start(CaptureOrigin::globalHotkey); };
  QCoro::Task<void> running = next();
  QTest::qWait(50);  // a start that did not wait would have answered by now
  EXPECT_FALSE(started) << "the start waits for the files";
  archiveMayEnd.set();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 5000));
  EXPECT_TRUE(*started);
  EXPECT_EQ(controller->phase(), CapturePhase::overlay);
  EXPECT_EQ(clipboardImage(), PatternSource::desktop().copy(10, 20, 64, 48)) << "the first capture was copied";
}

// Past 12 hours a crop goes; the rest are kept under the size limit by removing the oldest.
TEST(SessionCropCleanup, RemovesOldCropsThenTheOldestOverTheLimit) {
  QTemporaryDir dir;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const auto crop = [&](const QString& name, qint64 ageSeconds, int bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    file.close();
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(now - ageSeconds * 1000), QFileDevice::FileModificationTime));
  };
  crop("capture-1.png", 13 * 3600, 10);    // too old, however small
  crop("capture-2.png", 3600, 400);        // the oldest of the rest: over the limit
  crop("capture-3.png", 1800, 400);
  crop("capture-4.png", 60, 400);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  CaptureController::cleanupSessionCrops(dir.path(), now, 1000);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"capture-3.png", "capture-4.png"}));
  EXPECT_TRUE(QDir(dir.filePath("folder")).exists());
  CaptureController::cleanupSessionCrops(dir.path(), now, 1000);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "within the limit nothing more goes";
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
  QTest::qWaitFor([&] { return page->selectionLayer()->textEditor() && page->selectionLayer()->textEditor()->hasFocus(); }, 2000);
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

// Whatever starts a capture, the main window ends it as it was before: one open (a settings page)
// comes back after Escape and after a hand-off to a tool window (Ctrl+Y), a hidden one stays hidden.
TEST_F(CaptureControllerTest, TheMainWindowEndsACaptureOrAHandOffAsItWasBefore) {
  make();
  for (const CaptureOrigin origin : {CaptureOrigin::globalHotkey, CaptureOrigin::settings, CaptureOrigin::tray,
                                     CaptureOrigin::screenshotBubble, CaptureOrigin::toolWindow}) {
    for (const bool handOff : {false, true}) {
      for (const bool visible : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "origin " << static_cast<int>(origin) << (handOff ? ", hand-off" : ", Escape")
                                        << (visible ? ", shown" : ", hidden"));
        window.visible = visible;
        window.calls.clear();
        ASSERT_TRUE(waitForTask(controller->start(origin)));
        EXPECT_FALSE(window.calls.contains("presentRestoredFrame"));
        if (handOff) waitForTask(controller->leaveOverlayForToolWindow());
        else waitForTask(controller->cancelCapture());
        ASSERT_EQ(controller->phase(), CapturePhase::idle);
        EXPECT_EQ(window.visible, visible);
        EXPECT_EQ(window.calls.contains("presentRestoredFrame"), visible) << window.calls.join(", ").toStdString();
        EXPECT_EQ(window.windowOpacity, 1.0);
      }
    }
  }
}

// Ctrl+Y is the AI hand-off in the default table; once it is bound elsewhere it redoes.
TEST_F(CaptureControllerTest, TheEditorsUndoKeysUndoAndRedoMarksUnlessTheShortcutTableTakesThem) {
  settingsStore = std::make_unique<SettingsFixture>(temp.filePath("preferences.json"));
  SettingsController& shortcuts = settingsStore->controller;
  waitForTask(shortcuts.load());
  ASSERT_TRUE(waitForTask(shortcuts.setShortcut(QStringLiteral("capture.ai"), QStringLiteral("CTRL+SHIFT+A"))));
  settings = &shortcuts;
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 400, 300));
  page->toggleTool("rect");
  QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, QPoint(150, 150));
  QTest::mouseMove(page->selectionLayer(), QPoint(250, 230));
  QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, QPoint(250, 230));
  ASSERT_EQ(page->marks().size(), 1);

  QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(page->marks().size(), 0) << "Ctrl+Z undoes";
  QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(page->marks().size(), 1) << "Ctrl+Shift+Z redoes";
  QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(page, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(page->marks().size(), 1) << "Ctrl+Y redoes once the table binds it to nothing";
  QTest::keyClick(page, Qt::Key_Z);
  EXPECT_EQ(page->marks().size(), 1) << "a plain Z is no undo";

  ASSERT_TRUE(waitForTask(shortcuts.resetShortcut(QStringLiteral("capture.ai"))));
  QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(page->marks().size(), 0);
  QTest::keyClick(page, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(page->marks().size(), 0) << "the table's own Ctrl+Y (the AI hand-off) comes first";
}

// The screen and the clipboard draw one note: its picture, and no placeholder once it is left
// untouched.
TEST_F(CaptureControllerTest, AStickyNoteIsCopiedAsTheScreenShowsIt) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor::fromRgb(0x2E8B57));
  const QString picturePath = temp.filePath("note.png");
  ASSERT_TRUE(picture.save(picturePath));
  page->setSelection(QRectF(100, 100, 400, 300));
  page->toggleTool("sticky");
  CaptureOverlayAnnotations& annotations = page->annotations();
  annotations.updateAnnotationStyle(annotations.toolStyle(MarkType::sticky)
                                        .copyWith({.fillOpacity = 1.0,
                                                   .stickyBackgroundMode = StickyBackgroundMode::image,
                                                   .stickyImagePath = picturePath}));
  QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, QPoint(150, 150));
  QTest::mouseMove(page->selectionLayer(), QPoint(250, 230));
  QTest::mouseMove(page->selectionLayer(), QPoint(330, 290));
  QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, QPoint(330, 290));
  ASSERT_EQ(page->marks().size(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const AnnotationTextEditor* editor = page->selectionLayer()->textEditor();
    return editor && editor->hasFocus();
  }));
  QTest::mouseClick(page->selectionLayer(), Qt::LeftButton, {}, QPoint(480, 380));  // leaves it untouched
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->selectionLayer()->textEditor(); }));
  ASSERT_EQ(page->marks()[0].text, stickyPlaceholderText());
  page->toggleTool("sticky");
  annotations.selectMark(std::nullopt);

  // The note's inside, clear of its edge and of the selection's frame and centre cross.
  const QRect inside(166, 166, 114, 68);
  QImage shown;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    shown = page->grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
    return QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).green() > 100;
  })) << "the screen shows the note's picture";
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << controller->state().error.value_or("").toStdString();
  const QImage copied = clipboardImage().copy(inside.translated(-100, -100));
  EXPECT_EQ(copied, shown) << "the clipboard holds the note the screen showed";
  for (int y = 0; y < copied.height(); ++y)
    for (int x = 0; x < copied.width(); ++x)
      ASSERT_EQ(copied.pixel(x, y), copied.pixel(0, 0)) << "no placeholder text at " << x << "," << y;
}

// Undo takes a written note away and redo brings it back closed, as it went: the keys stay the
// overlay's, so a second redo, Enter and Escape do what they always do.
TEST_F(CaptureControllerTest, ARedoneStickyNoteComesBackClosedAndTheOverlayKeepsItsKeys) {
  make();
  // The keys go where the application sends them: to the widget that holds the focus.
  const auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key(key), modifiers);
  };
  const auto drawNote = [&](QPoint from, QPoint to) {
    page->toggleTool("sticky");
    QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page->selectionLayer(), (from + to) / 2);
    QTest::mouseMove(page->selectionLayer(), to);
    QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, to);
    page->toggleTool("sticky");
    return QTest::qWaitFor([&] {
      const AnnotationTextEditor* editor = page->selectionLayer()->textEditor();
      return editor && editor->hasFocus();
    });
  };

  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 400, 300));
  ASSERT_TRUE(drawNote(QPoint(150, 150), QPoint(330, 290)));
  QTest::keyClicks(page->selectionLayer()->textEditor(), "Hi");
  QTest::mouseClick(page->selectionLayer(), Qt::LeftButton, {}, QPoint(480, 380));  // commits the text
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->selectionLayer()->textEditor(); }));
  ASSERT_EQ(page->marks().size(), 1);
  ASSERT_EQ(page->marks()[0].text, QStringLiteral("Hi"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.data(); }));

  press(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(page->marks().size(), 1);
  EXPECT_NE(page->marks()[0].text, QStringLiteral("Hi")) << "the text undone";
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(page->marks().isEmpty()) << "the note undone";
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(page->marks().size(), 1) << "the note redone";
  QTest::qWait(50);
  EXPECT_FALSE(page->selectionLayer()->textEditor()) << "no inline editor on the redone note";
  EXPECT_EQ(QApplication::focusWidget(), page.data());
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(page->marks().size(), 1);
  EXPECT_EQ(page->marks()[0].text, QStringLiteral("Hi")) << "a second redo brings the text back";
  press(Qt::Key_Escape);
  ASSERT_TRUE(waitForPhase(CapturePhase::idle)) << "Escape ends the capture";

  // Undone while its editor is open, a note hands the keys back to the overlay.
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 400, 300));
  ASSERT_TRUE(drawNote(QPoint(350, 300), QPoint(460, 380)));
  page->annotations().undo();
  ASSERT_TRUE(page->marks().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->selectionLayer()->textEditor(); }));
  EXPECT_EQ(QApplication::focusWidget(), page.data());
  press(Qt::Key_Return);
  ASSERT_TRUE(waitForPhase(CapturePhase::done)) << "Enter copies";
  EXPECT_TRUE(clipboard.png()) << "what Enter copied";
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

// A cancel that lands while the surface is being shown ends the start there; the start must not
// wait on the first frame of an overlay that is already gone.
TEST_F(CaptureControllerTest, ACancelWhileTheSurfaceIsShownEndsTheStartAndTheNextCaptureWorks) {
  make();
  window.whileActivating = [this] { controller->cancel(); };
  EXPECT_FALSE(waitForTask(controller->start(CaptureOrigin::tray)));
  EXPECT_EQ(controller->phase(), CapturePhase::idle);
  EXPECT_FALSE(window.calls.contains("presentCaptureFrame"));
  EXPECT_FALSE(page);
  window.whileActivating = nullptr;
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  ASSERT_TRUE(page);
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

// A desktop-sized image per holder would stay resident after the capture: the service, the page,
// its layer and caches, and the background write all let go of the grab once the capture ends.
TEST_F(CaptureControllerTest, AnEndedCaptureHoldsNoCopyOfTheDesktop) {
  make();
  for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
    ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
    ASSERT_TRUE(page);
    EXPECT_FALSE(source->lastGrab.isDetached()) << "the overlay shows the grabbed pixels themselves";
    page->setSelection(QRectF(10, 20, 64, 48));
    QTest::keyClick(page, end);
    ASSERT_TRUE(waitForPhase(end == Qt::Key_Return ? CapturePhase::done : CapturePhase::idle))
        << controller->state().error.value_or("").toStdString();
    EXPECT_FALSE(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->lastGrab.isDetached(); }, 3000))
        << "the desktop is still shared after the capture ended with key " << end;
    controller->acknowledge();
  }
}

// The notice of the last capture would be in the next one's picture: it goes before the grab,
// which waits until it is off the screen like every window hidden for it.
TEST_F(CaptureControllerTest, TheLastCapturesNoticeIsHiddenForTheNextGrab) {
  make();
  CaptureShortcuts shortcuts(*controller, AppFeedbackController());
  const auto noticeOnScreen = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QStringLiteral("已复制到剪贴板")) return w;
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(10, 20, 64, 48));
  QTest::keyClick(page, Qt::Key_Return);
  QWidget* notice = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = noticeOnScreen()) != nullptr; }, 3000));
  ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  const quint32 id = quint32(notice->winId());
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(source->waitedOffScreen.contains(id)) << "the grab did not wait for the notice to go";
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

// A tool window the coordinator hides for a capture or a colour pick is waited for like the
// notice: the window manager takes its frame down after the window, and the grab comes after it.
TEST_F(CaptureControllerTest, TheGrabWaitsForTheToolWindowsHiddenForIt) {
  struct HidingCoordination : IdleCaptureCoordination {
    QWidget* toolWindow = nullptr;
    QCoro::Task<ToolWindowCaptureSnapshot> prepareForCapture() override {
      toolWindow->hide();
      co_return ToolWindowCaptureSnapshot{};
    }
  } coordination;
  QWidget toolWindow;
  toolWindow.setWindowTitle(QStringLiteral("tool window"));
  toolWindow.resize(300, 200);
  toolWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolWindow));
  coordination.toolWindow = &toolWindow;
  make({}, {}, &coordination);
  const quint32 id = quint32(toolWindow.winId());
  for (const bool picking : {false, true}) {
    SCOPED_TRACE(picking);
    source->waitedOffScreen.clear();
    toolWindow.show();
    if (picking) waitForTask(controller->startColorPicking());
    else ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
    EXPECT_TRUE(source->waitedOffScreen.contains(id)) << "the grab did not wait for the tool window to go";
    controller->cancel();
    ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  }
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
  QSignalSpy notices(controller.get(), &CaptureController::noticeRequested);
  QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  const QStringList saved = QDir(temp.filePath("pics/Tolvane")).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
  // Told once the overlay is gone, by the file's name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 1; }, 2000));
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("已保存：") + saved[0]);
  EXPECT_FALSE(notices[0][1].toBool());
  const QImage picture = QImage(temp.filePath("pics/Tolvane/" + saved[0])).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(200, 100));
  EXPECT_EQ(picture.pixel(20, 20), qRgb(255, 0, 0)) << "the rectangle's corner is in the saved picture";
  EXPECT_EQ(picture.pixel(150, 80), PatternSource::desktop().pixel(250, 180));
}

// Two displays side by side: the chip names the display of the selection, else the one under the
// pointer, with that display's size.
TEST_F(CaptureControllerTest, TheDisplayChipNamesTheDisplayOfTheSelectionOrPointer) {
  window.displays = {QRect(0, 0, 500, 600), QRect(500, 0, 300, 400)};
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  auto* chip = page->findChild<DisplayControl*>();
  ASSERT_NE(chip, nullptr);
  QTest::mouseMove(page->selectionLayer(), QPoint(600, 100));
  EXPECT_EQ(chip->number(), 2);
  EXPECT_EQ(chip->displaySize(), QSize(300, 400));
  QTest::mouseMove(page->selectionLayer(), QPoint(100, 100));
  EXPECT_EQ(chip->number(), 1);
  EXPECT_EQ(chip->displaySize(), QSize(500, 600));
  page->setSelection(QRectF(450, 100, 200, 100));  // its centre is on the second
  EXPECT_EQ(chip->number(), 2);
  EXPECT_EQ(chip->displaySize(), QSize(300, 400));
  QTest::mouseMove(page->selectionLayer(), QPoint(100, 500));
  EXPECT_EQ(chip->number(), 2) << "with a selection the pointer does not count";
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

TEST(CaptureEarlyCancelTest, BindingsWithOneMainKeyBecomeXKeyCombinations) {
  using Combination = CaptureEarlyCancel::KeyCombination;
  const std::pair<const char*, std::optional<Combination>> cases[] = {
      {"ESC", Combination{0xff1b, 0}},
      {"CTRL+SHIFT+Q", Combination{'q', 0x4 | 0x1}},
      {"ALT+F4", Combination{0xffc1, 0x8}},
      {"WIN+7", Combination{'7', 0x40}},
      {"CTRL+A+B", std::nullopt},  // a chord
      {"CTRL+NUMPADADD", std::nullopt},
      {"NOT A KEY", std::nullopt},
  };
  for (const auto& [binding, expected] : cases)
    EXPECT_EQ(CaptureEarlyCancel::combinationFor(QString::fromLatin1(binding)), expected) << binding;
}

TEST(PinnedSnapshotGeometry, MoveResizeAndMenuPlacement) {
  const QSizeF page(800, 600);
  // Dragged against an edge it stops there; larger than the page it stays at 0.
  EXPECT_EQ(pinnedSnapshotMovedRect(QRectF(700, 500, 80, 60), QPointF(50, 50), page), QRectF(720, 540, 80, 60));
  EXPECT_EQ(pinnedSnapshotMovedRect(QRectF(0, 0, 900, 700), QPointF(30, 30), page), QRectF(0, 0, 900, 700));
  // Never below 48, never past the right or bottom edge, but 48 even near the right edge.
  EXPECT_EQ(pinnedSnapshotResizedRect(QRectF(100, 100, 60, 60), QPointF(-50, -50), page), QRectF(100, 100, 48, 48));
  EXPECT_EQ(pinnedSnapshotResizedRect(QRectF(700, 500, 60, 60), QPointF(500, 500), page), QRectF(700, 500, 100, 100));
  EXPECT_EQ(pinnedSnapshotResizedRect(QRectF(780, 100, 20, 60), QPointF(10, 0), page), QRectF(780, 100, 48, 60));
  // Low on the page it opens 118 above the pointer; near the right edge it ends 8 before it.
  EXPECT_EQ(pinnedSnapshotContextMenuOffset(QPointF(300, 550), page), QPointF(300, 432));
  EXPECT_EQ(pinnedSnapshotContextMenuOffset(QPointF(790, 100), page), QPointF(644, 100));
  EXPECT_EQ(pinnedSnapshotContextMenuOffset(QPointF(2, 3), page), QPointF(8, 8));
}

TEST_F(CaptureControllerTest, APinnedRegionMovesResizesAndCopiesItsOwnPixels) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  clipboard.setText(QStringLiteral("before"));
  QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(page->pinnedSnapshot()) << "nothing to pin without a selection";
  page->setSelection(QRectF(100, 100, 200, 150));
  QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(page->pinnedSnapshot());
  EXPECT_EQ(page->pinnedSnapshot()->cardRect, QRectF(100, 100, 200, 150));
  EXPECT_TRUE(page->pinnedSnapshotActive());
  PinnedSnapshotCard* card = page->pinnedSnapshotCard();
  ASSERT_TRUE(card && card->isVisible());

  // A drag moves the card; the handle resizes it (never below 48); leaving hides the handle.
  // The pointer's own path: the card moves under it.
  const QPoint grip = card->mapToGlobal(QPoint(50, 50));
  QTest::mousePress(card, Qt::LeftButton, {}, QPoint(50, 50));
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(card, card->mapFromGlobal(grip + QPoint(20 * i, 10 * i)));
  QTest::mouseRelease(card, Qt::LeftButton, {}, card->mapFromGlobal(grip + QPoint(100, 50)));
  EXPECT_EQ(page->pinnedSnapshot()->cardRect, QRectF(200, 150, 200, 150));
  EXPECT_EQ(page->pinnedSnapshot()->sourceRect, QRectF(100, 100, 200, 150));
  page->resizePinnedSnapshot(QPointF(-500, -30));
  EXPECT_EQ(page->pinnedSnapshot()->cardRect, QRectF(200, 150, 48, 120));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  EXPECT_FALSE(page->pinnedSnapshotActive());

  // The menu's copy: the pinned region's own pixels at full size, whatever the card's size.
  page->showPinnedSnapshotMenu(page->mapToGlobal(QPoint(220, 200)));
  EXPECT_TRUE(page->pinnedSnapshotActive());
  auto* menu = surface.findChild<PinnedSnapshotMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->geometry(), QRect(220, 200, 148, 118));
  QTest::mouseClick(menu->item(PinnedSnapshotMenuAction::copy), Qt::LeftButton);
  const QImage region = PatternSource::desktop().copy(100, 100, 200, 150);
  EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard.png() && clipboardImage() == region; }));

  // A press beside a menu closes it without a choice.
  page->showPinnedSnapshotMenu(page->mapToGlobal(QPoint(220, 200)));
  menu = surface.findChild<PinnedSnapshotMenu*>();
  QTest::mouseClick(page->selectionLayer(), Qt::LeftButton, {}, QPoint(700, 500));
  QApplication::processEvents();
  EXPECT_TRUE(page->pinnedSnapshot());

  // Edit selects what the card shows, the pinned region, not the desktop under the moved card;
  // the card stays pinned.
  page->toggleTool("rect");
  page->setSelection(QRectF(500, 400, 60, 60));
  page->editPinnedSnapshot();
  EXPECT_EQ(page->selection(), QRectF(100, 100, 200, 150));
  EXPECT_FALSE(page->activeToolId());
  EXPECT_FALSE(page->annotations().markSelectionMode());
  EXPECT_TRUE(page->pinnedSnapshot());
  // Pinning again replaces it; a double click unpins.
  page->setSelection(QRectF(200, 150, 48, 120));
  page->pinSelection();
  EXPECT_EQ(page->pinnedSnapshot()->sourceRect, QRectF(200, 150, 48, 120));
  QTest::mouseDClick(page->pinnedSnapshotCard(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->pinnedSnapshot(); }));
  EXPECT_EQ(page->pinnedSnapshotCard(), nullptr);
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

TEST_F(CaptureControllerTest, TheContextBarFollowsTheToolAndTheSelectedMark) {
  make();
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
  page->setSelection(QRectF(100, 100, 400, 300));
  page->toggleTool("rect");
  ASSERT_TRUE(page->contextCard());
  EXPECT_EQ(page->contextBar()->moduleIds(), (QStringList{"width", "line", "fill", "opacity"}));
  EXPECT_EQ(page->contextCard()->geometry().top(), 408) << "8 under the selection";
  QTest::mousePress(page->selectionLayer(), Qt::LeftButton, {}, QPoint(150, 150));
  QTest::mouseMove(page->selectionLayer(), QPoint(200, 190));
  QTest::mouseRelease(page->selectionLayer(), Qt::LeftButton, {}, QPoint(250, 230));
  ASSERT_EQ(page->marks().size(), 1);
  // A choice in the bar restyles the new mark and the tool; undo takes it back.
  page->contextBar()->module("fill")->button();
  QTest::mouseClick(page->contextBar()->module("fill")->button(), Qt::LeftButton);
  EXPECT_EQ(page->annotations().openStyleModuleId(), "fill");
  auto rows = page->contextBar()->module("fill")->dropdown()->findChildren<AnnotationStyleOption*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(rows.size(), 2);
  rows[1]->tap();
  EXPECT_EQ(page->marks()[0].style.fillMode, MarkFillMode::filled);
  EXPECT_FALSE(page->annotations().openStyleModuleId());
  page->annotations().undo();
  EXPECT_EQ(page->marks()[0].style.fillMode, MarkFillMode::outline);
  // Leaving the tool folds the bar; selecting a text mark shows the text modules.
  page->toggleTool("rect");
  EXPECT_FALSE(page->contextCard());
  page->toggleTool("text");
  Mark text;
  text.id = "t";
  text.type = MarkType::text;
  text.rect = QRectF(300, 300, 80, 30);
  text.style = defaultMarkStyle(MarkType::text);
  text.text = QStringLiteral("hi");
  page->addMark(text);
  page->toggleTool("text");
  EXPECT_FALSE(page->contextCard());
  page->annotations().selectMark(page->marks().last());
  ASSERT_TRUE(page->contextCard());
  EXPECT_EQ(page->contextBar()->moduleIds(), (QStringList{"font", "size", "background"}));
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(waitForPhase(CapturePhase::idle));
}

// Pictures of the context bar (three kinds, one with a drop-down open) and of the pinned card, in
// the light and the dark look, beside the build.
TEST_F(CaptureControllerTest, ShotsOfTheContextBarAndThePinnedCard) {
  make();
  auto* environment = new ViewEnvironment(&surface);
  for (const bool dark : {false, true}) {
    environment->setTheme(AppThemeResolver::resolve(AppDarkPalette::blue, dark ? AppThemeMode::dark : AppThemeMode::light,
                                                    PlatformBrightness::light, QStringLiteral("deep_space_blue")));
    const QString look = dark ? "dark" : "light";
    const auto shot = [&](const QString& name) {
      ASSERT_TRUE(testing::waitUntilDrawn(&surface));
      surface.grab().save(qEnvironmentVariable("TOLVANE_BIN_DIR") + "/../capture-" + name + "-" + look + ".png");
    };
    ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::tray)));
    page->setSelection(QRectF(60, 60, 680, 300));
    page->annotations().rememberCustomColor(0xFF123456);
    page->toggleTool("rect");
    shot("context-bar-rect");
    page->toggleTool("arrow");
    page->annotations().setOpenStyleModule(QStringLiteral("arrow-head"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->contextBar()->module("arrow-head")->floatingDropdown(); }));
    shot("context-bar-arrow-open");
    page->toggleTool("sticky");
    shot("context-bar-sticky");
    page->annotations().setOpenStyleModule(QStringLiteral("sticky-template"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->contextBar()->module("sticky-template")->floatingDropdown(); }));
    shot("context-bar-sticky-templates");
    page->toggleTool("sticky");
    page->setSelection(QRectF(120, 120, 220, 160));
    page->pinSelection();
    page->movePinnedSnapshot(QPointF(300, 100));
    shot("pinned-card-active");
    page->showPinnedSnapshotMenu(page->mapToGlobal(QPoint(500, 300)));
    shot("pinned-card-menu");
    surface.findChild<PinnedSnapshotMenu*>()->choose(std::nullopt);
    QTest::keyClick(page, Qt::Key_Escape);
    ASSERT_TRUE(waitForPhase(CapturePhase::idle));
  }
}

}  // namespace
}  // namespace app
