// The application's stand-alone colour palette window over this host's palette channel: shown,
// pinned and closed as a window of its own, on the test display. That a reveal leaves the focus
// where it was is palette_window_test's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>
#include <QWidget>

#include "app/core/color/color_picker_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/shared/widgets/tool_window/tool_window_action_bar.h"
#include "app/core/foundation/channel/color_palette_window_lifecycle.h"
#include "app/features/color/color_palette_window_page.h"
#include "app/features/color/standalone_color_palette_window.h"
#include "common/wait_for_task.h"
#include "host/palette_window.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/plugins/preferences/preference_store.h"

namespace host {
namespace {

using common::Json;

platform::EngineProject testProject() {
  platform::EngineProject project;
  project.appModulePath = qEnvironmentVariable("HOST_TEST_MODULE");
  return project;
}

// Preference writes finish on this thread's loop.
void settle(QFuture<bool> write) {
  while (!write.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One palette engine: the host's channel on it, the application's window in its view. The main
// window is a recorder of the messages the palette sends it.
struct PaletteEngine {
  explicit PaletteEngine(const QString& preferences, bool withChannel = true)
      : store(preferences),
        engine(std::make_unique<platform::Engine>(testProject())),
        frame(std::make_unique<QWidget>()),
        palette(&store),
        prefs([this] { return &store; }),
        lifecycle(engine->appMessenger()) {
    // The history has its own tests; here it stays off.
    settle(store.setBool(app::ColorPaletteWindowPage::kSaveToHistoryKey, false));
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(engine->view());
    if (withChannel) host = engine->registrar().add(std::make_unique<PaletteWindow>(*engine));
    app::ColorPaletteWindowPageDependencies page;
    page.palette = &palette;
    page.prefs = &prefs;
    window = new app::StandaloneColorPaletteWindow(
        {&lifecycle, &store,
         [this](app::ColorPaletteNotice notice) {
           return app::sendColorPaletteNotice(app::MessageLine([this](app::MessageName method, QString, Json payload) {
                                                return record(method, std::move(payload));
                                              }),
                                              notice);
         }},
        new app::ColorPaletteWindowPage(std::move(page)));
    engine->view()->setContent(window);
  }
  ~PaletteEngine() {
    // The window and its page go before the palette and the preferences they use.
    engine.reset();
    frame.reset();
  }

  // A notice as the main window gets it: its name and payload.
  QCoro::Task<Json> record(app::MessageName method, Json payload) {
    sent.emplace_back(method.toQString(), std::move(payload));
    co_return Json();
  }
  bool marked() const { return frame->property(kVisiblePinnedPaletteProperty).isValid(); }
  bool onTop() const { return frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  QWidget* barItem(const char* id) const {
    return window->actionBar()->findChild<QWidget*>(QStringLiteral("tool-window-action-") + QLatin1String(id));
  }

  platform::PreferenceStore store;
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<QWidget> frame;
  app::ColorPickerController palette;
  app::Prefs prefs;
  app::ColorPaletteWindowLifecycle lifecycle;
  PaletteWindow* host = nullptr;
  app::StandaloneColorPaletteWindow* window = nullptr;
  std::vector<std::pair<QString, Json>> sent;
};

class StandalonePaletteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "palette_window_standalone_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt tears its devices down before static destructors would run.
    new QApplication(argc, argv);
  }
  QString preferences() const { return dir.filePath("preferences.json"); }
  QTemporaryDir dir;
};

TEST_F(StandalonePaletteTest, ShownPinnedAndClosedThroughTheHost) {
  PaletteEngine p(preferences());
  EXPECT_FALSE(p.frame->isVisible()) << "hidden until the palette has registered";
  common::waitForTask(p.window->start());
  EXPECT_EQ(p.window->phase(), app::ToolWindowPhase::idle);
  ASSERT_TRUE(p.host->registered());
  EXPECT_TRUE(p.host->pinned()) << "the stored pin is missing: pinned";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.frame.get()));
  EXPECT_TRUE(p.onTop());
  EXPECT_TRUE(p.marked());
  EXPECT_EQ(p.frame->size(), QSize(560, 380)) << "the kind's size, kept to its least";

  // Pinned, Escape leaves the window where it is.
  p.window->page()->setFocus();
  QTest::keyClick(p.window->page(), Qt::Key_Escape);
  QTest::qWait(100);  // a hide would have come by now
  EXPECT_TRUE(p.frame->isVisible());

  QWidget* pin = p.barItem("window-pin");
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.sent.empty(); }, 3000));
  EXPECT_FALSE(p.window->pinned());
  EXPECT_FALSE(p.host->pinned());
  EXPECT_FALSE(p.onTop());
  EXPECT_FALSE(p.marked());
  EXPECT_EQ(p.sent.back().first, "colorPalette.pinChanged");
  EXPECT_EQ(p.sent.back().second, (Json{{"pinned", false}}));

  // Unpinned, Escape is the palette's own close: the main window first, then the place, then the host.
  p.frame->move(140, 120);
  // The window system confirms the move before the window's place is read back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.frame->windowHandle()->framePosition() == QPoint(140, 120); }, 3000))
      << p.frame->windowHandle()->framePosition().x() << "," << p.frame->windowHandle()->framePosition().y();
  const QRect closedAt = p.frame->geometry();
  QTest::keyClick(p.window->page(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.frame->isVisible(); }, 3000));
  EXPECT_EQ(p.sent.back().first, "toolWindow.closeRequested");
  EXPECT_EQ(p.sent.back().second, Json::object());
  EXPECT_FALSE(p.host->visible());
  EXPECT_FALSE(common::waitForTask(p.lifecycle.snapshot()).visible);
  EXPECT_EQ(p.store.getDouble(app::StandaloneColorPaletteWindow::kXKey), closedAt.x());
  EXPECT_EQ(p.store.getDouble(app::StandaloneColorPaletteWindow::kYKey), closedAt.y());
  EXPECT_EQ(p.store.getDouble(app::StandaloneColorPaletteWindow::kWidthKey), closedAt.width());
  EXPECT_EQ(p.store.getDouble(app::StandaloneColorPaletteWindow::kHeightKey), closedAt.height());
  EXPECT_EQ(p.store.getString(app::StandaloneColorPaletteWindow::kDisplayKey), p.frame->screen()->name());
}

TEST_F(StandalonePaletteTest, ANewWindowOpensWhereTheLastOneClosedWithTheStoredPin) {
  {
    platform::PreferenceStore store(preferences());
    settle(store.setBool(QStringLiteral("colorPicker.palettePinned"), false));
    settle(store.setDouble(app::StandaloneColorPaletteWindow::kXKey, 210));
    settle(store.setDouble(app::StandaloneColorPaletteWindow::kYKey, 160));
    settle(store.setDouble(app::StandaloneColorPaletteWindow::kWidthKey, 640));
    settle(store.setDouble(app::StandaloneColorPaletteWindow::kHeightKey, 2000));
  }
  PaletteEngine p(preferences());
  common::waitForTask(p.window->start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.frame.get()));
  EXPECT_FALSE(p.host->pinned());
  EXPECT_FALSE(p.onTop());
  EXPECT_EQ(p.frame->size(), QSize(640, 900)) << "no taller than the kind allows";
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.frame->geometry().x() == 210; }, 1000)) << p.frame->geometry().x();

  // The host refuses nothing here: a close before any pick hides the window and keeps its place.
  common::waitForTask(p.window->closePalette());
  EXPECT_FALSE(p.frame->isVisible());
  common::waitForTask(p.lifecycle.reveal());
  EXPECT_TRUE(QTest::qWaitForWindowExposed(p.frame.get())) << "a registered palette can be shown again";
  const app::ColorPaletteWindowSnapshot shown = common::waitForTask(p.lifecycle.snapshot());
  EXPECT_TRUE(shown.visible);
  EXPECT_FALSE(shown.alwaysOnTop);
  EXPECT_NE(shown.windowId, 0);
  EXPECT_FALSE(common::waitForTask(p.lifecycle.hideForCapture()).visible) << "unpinned, it steps aside for a capture";
}

// Without the host's channel the palette cannot be pinned or hidden: it stays off screen.
TEST_F(StandalonePaletteTest, WithoutTheChannelTheWindowFailsToStartAndStaysHidden) {
  PaletteEngine p(preferences(), false);
  common::waitForTask(p.window->start());
  EXPECT_EQ(p.window->phase(), app::ToolWindowPhase::failed);
  QTest::qWait(100);  // a show would have come by now
  EXPECT_FALSE(p.frame->isVisible());
}

}  // namespace
}  // namespace host
