// The main window's coordinator with the real bubble engine in the same process.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QTest>
#include <qcoro/qcorotimer.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/coordinator/screenshot_bubble_window_host.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/screenshot_bubble_window_app/screenshot_bubble_window_app.h"
#include "common/wait_for_task.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/multi_window/multi_window_host.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/standard_plugins.h"

namespace app {
namespace {

bool waitFor(const std::function<bool()>& done, int limitMs = 5000) { return QTest::qWaitFor(done, limitMs); }

struct BubbleHostFixture : ::testing::Test {
  QTemporaryDir folder;
  platform::EngineProject project;
  std::unique_ptr<platform::MultiWindowHost> windows;
  std::unique_ptr<platform::Engine> engine;
  platform::MultiWindow* main = nullptr;
  std::unique_ptr<platform::PreferenceStore> store;
  std::unique_ptr<Prefs> prefs;
  std::unique_ptr<ScreenshotBubbleWindowHost> bubble;
  std::unique_ptr<ToolWindowCoordinator> coordinator;

  void SetUp() override {
    project.appModulePath = QString::fromLocal8Bit(qgetenv("SCREENSHOT_BUBBLE_TEST_MODULE"));
    windows = std::make_unique<platform::MultiWindowHost>(project);
    windows->setWindowCreatedCallback([](platform::Engine& e) { platform::registerStandardPlugins(e.registrar()); });
    engine = std::make_unique<platform::Engine>(project);
    main = windows->attach(*engine);
    const common::Expected<void> started = engine->run();
    ASSERT_TRUE(started) << started.error().message.toStdString();
    store = std::make_unique<platform::PreferenceStore>(folder.filePath(QStringLiteral("preferences.json")));
    prefs = std::make_unique<Prefs>([s = store.get()] { return s; });
    bubble = std::make_unique<ScreenshotBubbleWindowHost>(ScreenshotBubbleWindowHost::Dependencies{.windows = main});
    ToolWindowCoordinatorDependencies d;
    d.windows = main;
    d.prefs = prefs.get();
    d.bubble = bubble.get();
    coordinator = std::make_unique<ToolWindowCoordinator>(std::move(d));
    bubble->attach(coordinator.get());
    common::waitForTask(coordinator->initialize());
  }
  void TearDown() override {
    coordinator.reset();
    bubble.reset();
    engine.reset();
    windows.reset();
  }

  ScreenshotBubbleWindowPage* page() const {
    if (!bubble->window()) return nullptr;
    platform::MultiWindow* window = windows->find(*bubble->window());
    auto* root = window ? dynamic_cast<ScreenshotBubbleWindowApp*>(window->engine().appInstance()) : nullptr;
    return root ? root->page() : nullptr;
  }
  bool shown() const { return page() && page()->window()->isVisible(); }
};

TEST_F(BubbleHostFixture, ShownBottomRightAndHiddenAroundACapture) {
  bool hiddenDuringCapture = false;
  std::optional<ToolWindowCaptureSnapshot> snapshot;
  coordinator->captureHandOff().setBubbleStarter([this, &hiddenDuringCapture, &snapshot]() -> QCoro::Task<bool> {
    // Stand-in for the capture controller's start: it has the coordinator hide the windows.
    ToolWindowCaptureSnapshot taken = co_await coordinator->prepareForCapture();
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));  // the controller's settle before the grab
    hiddenDuringCapture = !shown();
    snapshot = taken;
    co_return true;
  });

  // Two decisions in a row: one window, presented twice.
  coordinator->setScreenshotBubbleEnabled(true);
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  ASSERT_TRUE(waitFor([&] { return shown(); }));
  const QString first = *bubble->window();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(page()->window()->frameGeometry(), QRect(work.right() + 1 - 16 - 52, work.bottom() + 1 - 16 - 52, 52, 52));

  page()->bubble()->tap();  // the primary action, capture
  ASSERT_TRUE(waitFor([&] { return snapshot.has_value(); }));
  EXPECT_TRUE(hiddenDuringCapture);
  EXPECT_TRUE(snapshot->bubbleWasVisible);
  common::waitForTask(coordinator->restoreAfterCapture(*snapshot));
  EXPECT_TRUE(waitFor([&] { return shown(); }));
  EXPECT_EQ(*bubble->window(), first);
}

TEST_F(BubbleHostFixture, ARefusedImageComesBackAsANoticeBesideTheBubble) {
  // The root's image choice, refusing the picked file.
  coordinator->bubbleMessages().add(MessageName{"screenshotBubble.imageRequested"},
                                    [](MessageContext) -> QCoro::Task<common::Json> {
                                      throw ChannelError(QStringLiteral("IMAGE_REFUSED"),
                                                         QStringLiteral("图片无法解码：/tmp/notes.png"));
                                      co_return common::Json();
                                    });
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  ASSERT_TRUE(waitFor([&] { return shown() && page()->ready(); }));
  page()->bubble()->pointerEntered();  // the panel with its buttons
  auto* upload = page()->bubble()->findChild<QWidget*>(QStringLiteral("tool-resident-action-upload"));
  ASSERT_NE(upload, nullptr);
  QTest::mouseClick(upload, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return page()->lastNotice() == QStringLiteral("图片无法解码：/tmp/notes.png"); }));
}

TEST_F(BubbleHostFixture, TheCloseButtonDismissesUntilSwitchedOffAndOn) {
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  ASSERT_TRUE(waitFor([&] { return shown(); }));
  // The close button's message, as the page sends it.
  main->invokeMethod(main->windowId(), QStringLiteral("screenshotBubble.hideRequested"));
  ASSERT_TRUE(waitFor([&] { return !shown(); }));
  EXPECT_TRUE(bubble->dismissed());
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  EXPECT_FALSE(waitFor([&] { return shown(); }, 300));
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(false));
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  EXPECT_TRUE(waitFor([&] { return shown(); }));
}

TEST_F(BubbleHostFixture, AConfigurationChangeReachesTheBubble) {
  common::waitForTask(coordinator->setScreenshotBubbleEnabled(true));
  ASSERT_TRUE(waitFor([&] { return shown(); }));
  const ScreenshotBubbleConfig config = ScreenshotBubbleConfig().copyWith(
      {.primaryAction = ScreenshotBubbleAction::history, .themeId = QStringLiteral("morning_pine")});
  common::waitForTask(coordinator->setScreenshotBubbleConfig(config));
  EXPECT_TRUE(waitFor([&] { return page()->config() == config; }));
  EXPECT_EQ(coordinator->themeId(), QStringLiteral("morning_pine"));
  // The logo of morning_pine is its large pet: the collapsed window grows to 68 x 68 on the next change.
  EXPECT_TRUE(waitFor([&] { return page()->window()->size() == QSize(68, 68); }));
}

}  // namespace
}  // namespace app
