// The root state against a fake host on the real lifecycle channel, real preferences and settings,
// a real window manager plug-in (offscreen) and recording stand-ins for the services to come.
#include "app/app/tolvane_app_state.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include "app/app/router/app_router.h"
#include "app/app/router/app_routes.h"
#include "app/app/stand_in_services.h"
#include "app/app/tolvane_app.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "app/shared/theme/app_theme_transition.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shell/app_shell.h"
#include "common/log_capture.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/window_manager/window_manager.h"

#include <qcoro/qcorotimer.h>

namespace app {
namespace {

using common::Json;
using std::chrono::milliseconds;

// One call answered by a registry, as a window's message would be.
Json call(MessageRegistry& registry, const char* method, Json payload = Json::object()) {
  MessageContext request;
  request.method = QString::fromLatin1(method);
  request.payload = std::move(payload);
  return common::waitForTask(registry.dispatch(std::move(request)));
}

// Records every step of the start-up order; the coordinator can be made to hang or fail.
class RecordingServices : public MainWindowServices, public ToolWindowCoordinatorPort, public CaptureControllerPort {
 public:
  std::vector<std::string> steps;
  bool coordinatorHangs = false;
  bool paletteHangs = false;
  int imageSelections = 0;
  bool imageSelectionFails = false;
  QString imageRefusal;  // set: the selection refuses the file with this message
  bool modelsRootFails = false;
  std::vector<Json> themes;
  std::vector<ToolWindowAppearance> appearances;
  std::vector<bool> bubbleSwitches;
  std::vector<QString> bubbleConfigs;
  std::vector<CaptureOrigin> captures;
  int cancels = 0;
  CapturePhase capturePhase = CapturePhase::idle;
  Hook hotkeyHook;

  ToolWindowCoordinatorPort& coordinator() override { return *this; }
  CaptureControllerPort& capture() override { return *this; }

  QCoro::Task<void> installToolWindowCaptureHook() override { return step("captureHook"); }
  QCoro::Task<void> createAiProviderCatalog() override { return step("aiCatalog"); }
  QCoro::Task<void> installScreenshotBubbleHooks() override { return step("bubbleHooks"); }
  QCoro::Task<QString> prepareModelsRoot() override {
    steps.push_back("modelsRoot");
    if (modelsRootFails) throw std::runtime_error("models root is not writable");
    co_return QStringLiteral("/models");
  }
  QCoro::Task<void> startHistory(QString root) override { return step("history " + root.toStdString()); }
  QCoro::Task<void> installHistoryHooks() override { return step("historyHooks"); }
  QCoro::Task<void> startOcr(QString root) override { return step("ocr " + root.toStdString()); }
  QCoro::Task<void> startBackgroundOcr() override { return step("backgroundOcr"); }
  QCoro::Task<void> startTranslation(QString root) override { return step("translation " + root.toStdString()); }
  QCoro::Task<void> installServiceHooks() override { return step("serviceHooks"); }
  QCoro::Task<void> initializeColorPaletteCoordinator() override {
    steps.push_back("palette");
    if (paletteHangs) co_await QCoro::sleepFor(milliseconds(5000));
  }
  QCoro::Task<void> selectImageFromScreenshotBubble() override {
    ++imageSelections;
    if (!imageRefusal.isEmpty()) throw ChannelError(QStringLiteral("IMAGE_REFUSED"), imageRefusal);
    if (imageSelectionFails) throw std::runtime_error("the chosen file could not be read: /gone.png");
    co_return;
  }

  QCoro::Task<void> initialize() override {
    steps.push_back("coordinator");
    if (coordinatorHangs) co_await QCoro::sleepFor(milliseconds(5000));
  }
  QCoro::Task<void> disposeAll() override { return step("disposeAll"); }
  QCoro::Task<void> openToolsFromTray() override { return step("openTools"); }
  QCoro::Task<void> showHistory() override { return step("showHistory"); }
  QCoro::Task<void> handleGlobalHotkey() override {
    if (hotkeyHook) co_await hotkeyHook();
  }
  void setHotkeyCaptureHook(Hook hook) override { hotkeyHook = std::move(hook); }
  QCoro::Task<void> setScreenshotBubbleEnabled(bool enabled) override {
    bubbleSwitches.push_back(enabled);
    co_return;
  }
  void setScreenshotBubbleConfig(const ScreenshotBubbleConfig& config) override {
    bubbleConfigs.push_back(config.encode());
  }
  void setToolWindowAppearance(const ToolWindowAppearance& a) override { appearances.push_back(a); }
  QCoro::Task<void> setTheme(Json payload) override {
    themes.push_back(std::move(payload));
    co_return;
  }
  MessageRegistry& messages() override { return messages_; }
  MessageRegistry& bubbleMessages() override { return bubbleMessages_; }
  void setCaptureStarters(CaptureStarters given) override { starters = std::move(given); }
  QCoro::Task<void> showTool(DesktopWindowKind kind, Json payload) override {
    shownTools.emplace_back(kind, std::move(payload));
    co_return;
  }
  QCoro::Task<void> broadcastHistoryChanged(std::optional<HistoryRecord>) override { co_return; }

  MessageRegistry messages_{MessageRegistry::failWith("TOOL_WINDOW_DELEGATE_NOT_FOUND")};
  MessageRegistry bubbleMessages_{MessageRegistry::replyWith(Json())};
  CaptureStarters starters;
  std::vector<std::pair<DesktopWindowKind, Json>> shownTools;

  CapturePhase phase() const override { return capturePhase; }
  bool preservesMainSurface() const override { return false; }
  void cancel() override { ++cancels; }
  QCoro::Task<bool> start(CaptureOrigin origin) override {
    captures.push_back(origin);
    co_return true;
  }

 private:
  QCoro::Task<void> step(std::string name) {
    steps.push_back(std::move(name));
    co_return;
  }
};

class RootStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::BinaryMessenger::link(hostSide, appSide);
    host.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      calls.push_back({call.method.toStdString(), call.arguments});
      if (const auto it = errors.find(call.method.toStdString()); it != errors.end()) {
        return reply.error(QString::fromStdString(it->second), "refused");
      }
      reply.success();
    });
    window.resize(480, 780);
    router.view()->setParent(&window);
  }
  void TearDown() override {
    state.reset();
  }

  TolvaneAppDependencies dependencies(bool sideEffects = true) {
    TolvaneAppDependencies d;
    d.enableWindowsSideEffects = sideEffects;
    d.lifecycle = &lifecycle;
    d.prefs = &prefs;
    d.settings = &settings;
    d.windowManager = &manager;
    d.services = &services;
    d.router = &router;
    d.afterFrame = [this](std::function<void()> run) { frames.push_back(std::move(run)); };
    d.closeDialog = [this](QWidget* context) {
      dialogContexts.push_back(context);
      dialog = std::make_unique<QPromise<std::optional<AppCloseAction>>>();
      dialog->start();
      return dialog->future();
    };
    d.coordinatorTimeout = milliseconds(150);
    d.paletteTimeout = milliseconds(150);
    d.trayCaptureDelay = milliseconds(5);
    return d;
  }
  void start(bool sideEffects = true) {
    state = std::make_unique<TolvaneAppState>(dependencies(sideEffects));
    state->initialize();
  }
  bool waitReady() { return QTest::qWaitFor([&] { return state->servicesReady().isSet(); }, 3000); }
  void loadSettings() { common::waitForTask(settings.load()); }
  // Runs the frames scheduled so far; what they send reaches the host a loop turn later.
  void runFrames() {
    auto pending = std::move(frames);
    frames.clear();
    for (auto& run : pending) run();
  }
  bool waitForCalls(const std::string& method, int n) {
    return QTest::qWaitFor([&] { return count(method) == n; }, 3000);
  }
  // Sends a host event and waits for the app's answer.
  platform::MethodResult event(const QString& method, const Json& args = nullptr) {
    return common::waitForTask([](platform::MethodChannel& ch, QString m, Json a) -> QCoro::Task<platform::MethodResult> {
      co_return co_await ch.call(m, a);
    }(host, method, args));
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (const auto& [m, a] : calls) out.push_back(m);
    return out;
  }
  int count(const std::string& method) const {
    const auto all = methods();
    return static_cast<int>(std::count(all.begin(), all.end(), method));
  }
  // Closes the dialog with `action` and waits until the state has acted on it.
  bool resolveDialog(std::optional<AppCloseAction> action) {
    dialog->addResult(action);
    dialog->finish();
    return QTest::qWaitFor([&] { return !state->closeDialogOpen(); }, 3000);
  }
  bool logged(const QString& text) const {
    return std::any_of(log.lines.begin(), log.lines.end(), [&](const QString& l) { return l.contains(text); });
  }

  common::LogCapture log;
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::BinaryMessenger hostSide, appSide;
  platform::MethodChannel host{hostSide, "app.window/lifecycle"};
  std::vector<std::pair<std::string, Json>> calls;
  std::map<std::string, std::string> errors;
  WindowsWindowLifecycle lifecycle{appSide};
  DirectoryAccessValidator validator;
  SettingsController settings{prefs, &lifecycle, validator};
  QWidget window;
  platform::WindowManager manager{&window};
  AppRouter router{appRoutes({}), [](QWidget* navigator) { return navigator; }};
  RecordingServices services;
  std::vector<std::function<void()>> frames;
  std::vector<QWidget*> dialogContexts;
  std::unique_ptr<QPromise<std::optional<AppCloseAction>>> dialog;
  std::unique_ptr<TolvaneAppState> state;
};

TEST_F(RootStateTest, StartupRunsEveryStepInOrder) {
  start();
  ASSERT_TRUE(waitReady());
  EXPECT_FALSE(state->startupFailed());
  EXPECT_TRUE(state->hotkeyReady());
  const std::vector<std::string> expected = {"captureHook",   "coordinator",  "aiCatalog",          "bubbleHooks",
                                             "modelsRoot",    "history /models", "historyHooks",     "ocr /models",
                                             "backgroundOcr", "translation /models", "serviceHooks", "palette"};
  EXPECT_EQ(services.steps, expected);
  ASSERT_FALSE(calls.empty());
  // The tray first, shown when the preference is absent; then the default capture hotkey.
  EXPECT_EQ(calls[0], (std::pair<std::string, Json>{"initializeTray", true}));
  EXPECT_EQ(calls[1].first, "registerGlobalHotkey");
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(services.bubbleSwitches.back(), true);
}

TEST_F(RootStateTest, StartupInstallsTheCoordinatorsHooksAtTheirSteps) {
  start();
  ASSERT_TRUE(waitReady());
  MessageRegistry& messages = services.messages_;
  ASSERT_TRUE(services.starters.toolWindow && services.starters.bubble && messages.knows(MessageName{"toolWindow.openTarget"}) &&
              messages.knows(MessageName{"history.settingsRequested"}));
  EXPECT_TRUE(common::waitForTask(services.starters.toolWindow(DesktopWindowKind::ocr)));
  EXPECT_TRUE(common::waitForTask(services.starters.bubble()));
  EXPECT_EQ(services.captures, (std::vector<CaptureOrigin>{CaptureOrigin::toolWindow, CaptureOrigin::screenshotBubble}));

  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("t1");
  transfer.target = DesktopWindowKind::translation;
  EXPECT_TRUE(call(messages, "toolWindow.openTarget", {{"transfer", toJson(transfer)}}).is_null());
  ASSERT_EQ(services.shownTools.size(), 1u);
  EXPECT_EQ(services.shownTools[0].first, DesktopWindowKind::translation);
  EXPECT_EQ(services.shownTools[0].second, (Json{{"transfer", toJson(transfer)}}));

  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(call(messages, "history.settingsRequested"), (Json{{"opened", true}}));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(call(messages, "aiChat.settingsRequested"), (Json{{"opened", true}}));
  // Without a history service its messages are not added, so they keep their "unavailable" answers.
  EXPECT_FALSE(messages.knows(MessageName{"history.query"}) || messages.knows(MessageName{"history.saveRequested"}) ||
               messages.knows(MessageName{"history.semanticRebuildRequested"}));
}

TEST_F(RootStateTest, BubbleImageSelectionWaitsForTheStartupAndLogsItsFailure) {
  services.paletteHangs = true;
  start();
  const char* image = "screenshotBubble.imageRequested";
  ASSERT_TRUE(QTest::qWaitFor([&] { return services.bubbleMessages_.knows(MessageName{image}); }, 3000));
  ASSERT_FALSE(state->servicesReady().isSet());
  bool done = false;
  auto pick = [](MessageRegistry& bubble, bool& finished) -> QCoro::Task<void> {
    MessageContext request;
    request.method = QStringLiteral("screenshotBubble.imageRequested");
    co_await bubble.dispatch(std::move(request));
    finished = true;
  };
  QCoro::Task<void> picking = pick(services.bubbleMessages_, done);
  QTest::qWait(20);  // a dialog opened too early would be asked for by now
  EXPECT_EQ(services.imageSelections, 0) << "the file dialog waits for the end of the start-up";
  ASSERT_TRUE(waitReady());
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
  EXPECT_EQ(services.imageSelections, 1);

  services.imageSelectionFails = true;
  call(services.bubbleMessages_, image);  // not passed on
  EXPECT_EQ(services.imageSelections, 2);
  EXPECT_TRUE(logged("[screenshot-bubble] image selection failed: the chosen file could not be read: /gone.png"));

  // A refused file goes back to the bubble, which shows its message.
  services.imageRefusal = QStringLiteral("图片无法解码：/notes.png");
  MessageContext refusedPick;
  refusedPick.method = QString::fromLatin1(image);
  EXPECT_THROW(common::waitForTask(services.bubbleMessages_.dispatch(std::move(refusedPick))), ChannelError);
  EXPECT_TRUE(logged("[screenshot-bubble] image selection failed: 图片无法解码：/notes.png"));
}

TEST_F(RootStateTest, StoredTrayVisibilityAndRefusedTrayIconStillStart) {
  common::waitForTask(prefs.setBool("settings.trayIconVisible", false));
  errors["initializeTray"] = "TRAY_ICON_FAILED";
  errors["registerGlobalHotkey"] = "GLOBAL_HOTKEY_CONFLICT";
  start();
  ASSERT_TRUE(waitReady());
  EXPECT_EQ(calls[0], (std::pair<std::string, Json>{"initializeTray", false}));
  EXPECT_FALSE(state->startupFailed());
  EXPECT_TRUE(state->hotkeyReady());
  EXPECT_TRUE(logged("[hotkey] initial registration failed: "));
  EXPECT_EQ(services.steps.back(), "palette");
}

TEST_F(RootStateTest, CoordinatorTimeOutStopsTheOrderAndShowsTheWindow) {
  services.coordinatorHangs = true;
  start();
  // A tray capture arriving meanwhile waits for the end of the order.
  platform::MethodResult capture = event("trayCaptureRequested");
  EXPECT_TRUE(capture.isSuccess());
  ASSERT_TRUE(waitReady());
  EXPECT_TRUE(state->startupFailed());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(services.steps, (std::vector<std::string>{"captureHook", "coordinator"}));
  EXPECT_TRUE(services.starters.toolWindow) << "given before the coordinator starts";
  EXPECT_FALSE(services.messages_.knows(MessageName{"toolWindow.openTarget"})) << "later messages are not added";
  EXPECT_TRUE(logged("[windows] tray initialization failed: "));
  EXPECT_TRUE(services.captures.empty());
  EXPECT_FALSE(state->hotkeyReady());
  // The hotkey hook was never installed: a press does nothing.
  event("globalHotkeyPressed");
  EXPECT_TRUE(services.captures.empty());
}

TEST_F(RootStateTest, ALateFailureKeepsTrayCapturesWorking) {
  services.modelsRootFails = true;
  start();
  ASSERT_TRUE(waitReady());
  EXPECT_TRUE(state->startupFailed());
  EXPECT_TRUE(logged("[windows] tray initialization failed: models root is not writable"));
  EXPECT_EQ(services.steps.back(), "modelsRoot");
  event("trayCaptureRequested");
  event("globalHotkeyPressed");
  EXPECT_EQ(services.captures, (std::vector<CaptureOrigin>{CaptureOrigin::tray, CaptureOrigin::globalHotkey}));
}

TEST_F(RootStateTest, TrayCommandsReachTheirTargets) {
  start();
  ASSERT_TRUE(waitReady());
  router.go("/settings/general");
  EXPECT_TRUE(event("traySettingsRequested").isSuccess());
  EXPECT_EQ(router.currentPath(), "/");
  EXPECT_TRUE(window.isVisible());
  manager.hide();
  event("trayShowRequested");
  EXPECT_TRUE(window.isVisible());
  event("trayToolsRequested");
  event("trayHistoryRequested");
  EXPECT_EQ(std::vector<std::string>(services.steps.end() - 2, services.steps.end()),
            (std::vector<std::string>{"openTools", "showHistory"}));
  loadSettings();
  event("trayHideRequested");
  EXPECT_FALSE(settings.state().trayIconVisible);
  EXPECT_EQ(calls.back(), (std::pair<std::string, Json>{"setTrayIconVisible", false}));
  event("trayStartupToggleRequested", "yes");  // not a bool: off
  EXPECT_EQ(calls.back(), (std::pair<std::string, Json>{"setStartupEnabled", {{"enabled", false}}}));
  event("trayScreenshotBubbleToggleRequested", false);
  EXPECT_FALSE(settings.state().screenshotBubble);
  EXPECT_EQ(services.bubbleSwitches.back(), false);
  EXPECT_TRUE(event("somethingElse").isSuccess());
}

TEST_F(RootStateTest, CloseDialogResults) {
  start();
  ASSERT_TRUE(waitReady());
  // No result: everything stays.
  // Sent without waiting for its answer: the close dialog answers when it closes.
  host.invokeMethod("closeRequested");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogContexts.empty(); }, 3000));
  ASSERT_EQ(dialogContexts.size(), 1u);
  EXPECT_EQ(dialogContexts[0], router.currentContext());
  EXPECT_TRUE(state->closeDialogOpen());
  emit manager.closeRequested();  // a second request meanwhile shows nothing
  EXPECT_EQ(dialogContexts.size(), 1u);
  ASSERT_TRUE(resolveDialog(std::nullopt));
  EXPECT_EQ(count("minimizeToTray") + count("exitApp"), 0);

  emit manager.closeRequested();
  ASSERT_TRUE(resolveDialog(AppCloseAction::minimizeToTray));
  EXPECT_EQ(count("minimizeToTray"), 1);

  window.show();
  emit manager.closeRequested();
  ASSERT_TRUE(resolveDialog(AppCloseAction::close));
  EXPECT_EQ(services.steps.back(), "disposeAll");
  EXPECT_EQ(count("exitApp"), 1);
  EXPECT_TRUE(state->exiting());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 1000));
  // Further close and exit requests are ignored while the program ends.
  emit manager.closeRequested();
  event("trayExitRequested");
  EXPECT_EQ(dialogContexts.size(), 3u);
  EXPECT_EQ(count("exitApp"), 1);
}

TEST_F(RootStateTest, CloseDuringACaptureCancelsOrIsIgnored) {
  start();
  ASSERT_TRUE(waitReady());
  services.capturePhase = CapturePhase::overlay;
  event("closeRequested");
  services.capturePhase = CapturePhase::colorPicking;
  event("closeRequested");
  EXPECT_EQ(services.cancels, 2);
  services.capturePhase = CapturePhase::capturing;
  event("closeRequested");
  EXPECT_EQ(services.cancels, 2);
  EXPECT_TRUE(dialogContexts.empty());
}

TEST_F(RootStateTest, FailedExitClearsTheFlag) {
  errors["exitApp"] = "EXIT_FAILED";
  start();
  ASSERT_TRUE(waitReady());
  const platform::MethodResult result = event("trayExitRequested");
  EXPECT_TRUE(result.isError());
  EXPECT_FALSE(state->exiting());
  errors.clear();
  event("trayExitRequested");
  EXPECT_EQ(count("exitApp"), 2);
}

TEST_F(RootStateTest, ThemeReachesTheTrayAfterTheFrameAndOnlyWhenItChanged) {
  start();
  ASSERT_TRUE(waitReady());
  EXPECT_TRUE(services.themes.empty());  // nothing before the settings are loaded
  loadSettings();
  ASSERT_EQ(services.themes.size(), 1u);
  EXPECT_EQ(services.themes[0], (Json{{"themeId", "deep_space_blue"}, {"themeMode", "auto"}, {"darkPalette", "blue"},
                                      {"platformBrightness", "light"}}));
  EXPECT_EQ(count("setTrayTheme"), 0);
  runFrames();
  ASSERT_TRUE(waitForCalls("setTrayTheme", 1));
  const AppTheme light = AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::auto_, PlatformBrightness::light,
                                                   QString("deep_space_blue"));
  EXPECT_EQ(calls.back().second, themeNativePayload(light));
  EXPECT_EQ(calls.back().second["switchOff"], 0xFFE2E8F0u);

  // Same key: no frame sends anything. A refused tray theme is sent again on the next change.
  common::waitForTask(settings.setSaveHistory(false));
  EXPECT_TRUE(frames.empty());
  errors["setTrayTheme"] = "INVALID_TRAY_THEME";
  state->setPlatformBrightness(PlatformBrightness::dark);
  EXPECT_EQ(services.themes.back()["platformBrightness"], "dark");
  runFrames();
  ASSERT_TRUE(QTest::qWaitFor([&] { return logged("[theme] tray synchronization failed: "); }, 3000));
  EXPECT_EQ(count("setTrayTheme"), 2);
  EXPECT_EQ(state->lastNativeThemeKey(), std::nullopt);
  errors.clear();
  common::waitForTask(settings.setSaveHistory(true));
  runFrames();
  ASSERT_TRUE(waitForCalls("setTrayTheme", 3));
  EXPECT_EQ(state->lastNativeThemeKey(), QString("dark:blue"));
}

TEST_F(RootStateTest, TheInitialThemeSettlesAfterTheFirstLoadedFrame) {
  start();
  EXPECT_TRUE(state->initialThemeKey().isEmpty());
  loadSettings();
  EXPECT_EQ(state->initialThemeKey(), "initial-theme-light");
  runFrames();
  EXPECT_TRUE(state->initialThemeSettled());
  EXPECT_TRUE(state->initialThemeKey().isEmpty());
}

TEST_F(RootStateTest, SettingsListenerPushesOnceAndOnChange) {
  start();
  ASSERT_TRUE(waitReady());
  const auto switches = services.bubbleSwitches.size();
  loadSettings();
  EXPECT_EQ(services.appearances.size(), 1u);
  EXPECT_EQ(services.bubbleConfigs.size(), 1u);
  EXPECT_EQ(services.bubbleSwitches.size(), switches + 1);
  // Settings loaded after the start-up's hotkey step hold the hotkey it registered: the host,
  // which refuses a combination it already holds, is not asked again.
  EXPECT_EQ(count("registerGlobalHotkey"), 1);
  common::waitForTask(settings.setToolWindowOpacity(0.6));
  EXPECT_EQ(services.appearances.size(), 2u);
  EXPECT_DOUBLE_EQ(services.appearances.back().opacity, 0.6);
  common::waitForTask(settings.setSaveHistory(false));
  EXPECT_EQ(services.appearances.size(), 2u);
  EXPECT_EQ(services.bubbleConfigs.size(), 1u);  // same encoded configuration
  EXPECT_EQ(count("registerGlobalHotkey"), 1);
}

TEST_F(RootStateTest, AStoredHotkeyLoadedAfterStartReplacesTheDefaultOnce) {
  common::waitForTask(prefs.setString("settings.shortcuts", R"({"capture.start":"CTRL+SHIFT+A"})"));
  start();
  ASSERT_TRUE(waitReady());
  loadSettings();
  ASSERT_EQ(count("registerGlobalHotkey"), 2);
  const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) { return c.first == "registerGlobalHotkey"; });
  EXPECT_EQ(last->second, (Json{{"hotkey", "CTRL+SHIFT+A"}}));
}

TEST_F(RootStateTest, DiagnosticRunTouchesNoNativeSide) {
  start(false);
  loadSettings();
  runFrames();
  QTest::qWait(50);  // a start-up would have begun by now
  EXPECT_FALSE(state->servicesReady().isSet());
  EXPECT_TRUE(services.steps.empty());
  EXPECT_EQ(count("initializeTray") + count("setTrayTheme") + count("registerGlobalHotkey"), 0);
  EXPECT_TRUE(services.themes.empty());
  // The settings listener still runs.
  EXPECT_EQ(services.appearances.size(), 1u);
}

TEST_F(RootStateTest, TheRootViewShowsTheShellAndRevealsAModeChange) {
  TolvaneAppDependencies d = dependencies(false);
  d.afterFrame = {};  // real loop turns
  auto* environment = new ViewEnvironment(&window);
  // Goes before the fixture's window manager and settings, which its state disconnects from.
  const std::unique_ptr<TolvaneApp> root(new TolvaneApp(std::move(d), {}, environment, &window));
  root->resize(window.size());
  window.show();
  loadSettings();
  const AppTheme light =
      AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::auto_, PlatformBrightness::light, std::nullopt);
  QTest::qWaitFor([&] {
    return root->router().view()->findChild<AppShell*>() && environment->theme().colors == light.colors;
  }, 5000);
  ASSERT_NE(qobject_cast<AppShell*>(root->router().view()->findChild<AppShell*>()), nullptr);
  EXPECT_EQ(root->router().currentPath(), "/");
  EXPECT_EQ(environment->theme().colors, AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::auto_,
                                                                   PlatformBrightness::light, std::nullopt).colors);
  common::waitForTask(settings.setThemeMode(AppThemeMode::dark));
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->transition().switcher()->isAnimating(); }, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !root->transition().switcher()->isAnimating(); }, 2000));
  const AppTheme dark = AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::dark, PlatformBrightness::light,
                                                  std::nullopt);
  EXPECT_EQ(root->transition().shownKey(), "dark:blue");
  EXPECT_EQ(environment->theme().colors, dark.colors);
  const QImage frame = root->grab().toImage();
  EXPECT_EQ(frame.pixel(5, 200) | 0xFF000000, appColors(dark).bg.page | 0xFF000000);
  // Another theme shows at once.
  common::waitForTask(settings.setThemeId("morning_pine"));
  EXPECT_EQ(root->transition().shownKey(), "morning_pine:dark:blue");
  EXPECT_FALSE(root->transition().switcher()->isAnimating());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Until capture is built, a refused capture brings the window back with a notice saying why.
TEST(IdleCaptureControllerTest, ARefusedCaptureTellsTheUser) {
  QStringList told;
  IdleCaptureController capture([&](const QString& notice) { told << notice; });
  for (CaptureOrigin origin : {CaptureOrigin::tray, CaptureOrigin::globalHotkey})
    EXPECT_FALSE(common::waitForTask(capture.start(origin)));
  EXPECT_EQ(told, (QStringList{"截图功能尚未就绪", "截图功能尚未就绪"}));
  EXPECT_EQ(capture.phase(), CapturePhase::idle);
}

}  // namespace
}  // namespace app
