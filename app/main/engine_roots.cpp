#include "app/main/engine_roots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QWindow>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app/router/app_router.h"
#include "app/app/router/pending_page.h"
#include "app/main/local_models_unavailable.h"
#include "app/main/secret_service_gate.h"
#include "app/app/tolvane_app.h"
#include "app/core/account/session/feedback_messages.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/history/history_service.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/system_brightness.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_early_cancel.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/capture_shortcuts.h"
#include "app/features/capture/lifecycle_capture_window.h"
#include "app/features/capture/sticky_image_chooser.h"
#include "app/core/color/color_palette_window_coordinator.h"
#include "app/core/color/global_color_picker_port.h"
#include "app/features/color/color_picker_page.h"
#include "app/features/settings/ai/ai_settings_root.h"
#include "app/core/account/updates/about_update_flow.h"
#include "app/features/account/account_card.h"
#include "app/features/account/account_page.h"
#include "app/features/account/account_services.h"
#include "app/features/account/devices_page.h"
#include "app/features/settings/about_page.h"
#include "app/features/settings/third_party_notices.h"
#include "app/features/settings/page_tasks.h"
#include "app/shared/widgets/failure_report_actions.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "app/features/settings/settings_page_factory.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/main/main_window_services_in_build.h"
#include "app/main/visible_agent_workflow.h"
#include "app/core/agent/desktop/x11_agent_computer_service.h"
#include "app/shared/widgets/view_environment.h"
#include "common/log.h"
#include "platform/engine/engine.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

constexpr int kDiagnosticStartDelayMs = 500;
// Once the program is idle after its start, one overlay page is drawn off screen: the first capture
// then finds the overlay's fonts, pictures and styles loaded, as every later one does.
constexpr int kOverlayWarmUpDelayMs = 1000;
const QSize kOverlayWarmUpSize(1280, 720);
constexpr std::chrono::milliseconds kSetAsideNoticeDuration{6000};

// The preference store started on defaults after moving a damaged file away: say so once, when
// the window is first on screen, and again should a later write find the file damaged.
void tellWhenPreferencesSetAside(platform::PreferenceStore* store, AppFeedbackHost& feedback) {
  if (!store) return;
  const auto tell = [&feedback](const QString& movedTo) {
    feedback.showNoticeWhenVisible(
        QStringLiteral("偏好设置文件已损坏，已恢复默认设置；原文件另存为 %1").arg(QFileInfo(movedTo).fileName()),
        {.duration = kSetAsideNoticeDuration, .tone = AppFeedbackTone::warning});
  };
  if (store->setAsideFile()) tell(store->setAsideFile()->movedTo);
  if (const auto& values = store->setAsideValues()) {
    common::debugLog("preferences", QStringLiteral("set aside to %1: %2").arg(values->movedTo, values->reason));
    feedback.showNoticeWhenVisible(
        QStringLiteral("部分偏好设置无法读取，已恢复默认设置；原值另存为 %1").arg(QFileInfo(values->movedTo).fileName()),
        {.duration = kSetAsideNoticeDuration, .tone = AppFeedbackTone::warning});
  }
  QObject::connect(store, &platform::PreferenceStore::fileSetAside, &feedback,
                   [tell](const QString& movedTo) { tell(movedTo); });
}

platform::WindowOptions windowOptions(WindowKind kind) {
  platform::WindowOptions options;
  options.center = true;
  options.backgroundColor = QColor(0, 0, 0, 0);
  options.transparentBackground = true;
  options.titleBarHidden = true;
  if (kind == WindowKind::diagnosticRun) {
    options.size = QSize(520, 500);
    options.minimumSize = QSize(420, 360);
  } else {
    options.size = QSize(480, 780);
    options.minimumSize = QSize(480, 600);
    options.maximumSize = QSize(560, 1000);
  }
  return options;
}

}  // namespace

struct MainEngineRoot::Graph {
  explicit Graph(platform::Engine& engine)
      : prefs(Prefs::forRegistrar(engine.registrar())),
        lifecycle(engine.appMessenger()),
        settings(prefs, &lifecycle, validator),
        dockWorkspaces(prefs, [this](bool value) { (void)runReportingFailure(nullptr, settings.setSaveHistory(value)); }),
        windowManager(engine.registrar().get<platform::WindowManager>()),
        fileSelector(engine.registrar().get<platform::FileSelector>()),
        bubbleImages(platform::PathProvider().applicationSupportDirectory()),
        screens(),
        services(
            engine.registrar(),
            [this] {
              if (app) app->state().showMainWindow();
            },
            [this](const QString& notice) {
              if (!app) return;
              app->state().showMainWindow();
              app->feedbackHost().showNotice(notice, {.tone = AppFeedbackTone::warning});
            },
            [this] { return lifecycle.getCaptureDisplayTopology(); }) {
    auto* storage = engine.registrar().get<platform::SecureStorage>();
    secretsGate = std::make_unique<SecretServiceGate>(storage, [this]() -> AppRouter* {
      return app ? &app->router() : nullptr;
    });
    secretsGate->check();
    if (storage) {
      aiSettings = std::make_unique<AiSettingsRoot>(prefs, *storage);
      // The account needs the Secret Service's plug-in; without it the account pages stay pending.
      account = std::make_unique<AccountServices>(*storage, prefs);
      account::addFeedbackMessage(services.coordinator().messages(), account->sharedApi);
    }
  }

  Prefs prefs;
  WindowsWindowLifecycle lifecycle;
  DirectoryAccessValidator validator;
  SettingsController settings;
  DockWorkspaceController dockWorkspaces;
  platform::WindowManager* windowManager;
  platform::FileSelector* fileSelector;
  ScreenshotBubbleImageStore bubbleImages;
  // Before the services: the capture controller in them uses these until it goes.
  ScreenCaptureService screens;
  CaptureNavigationPort captureNavigation;
  std::unique_ptr<LifecycleCaptureWindow> captureWindow;
  MainWindowServicesInBuild services;
  SystemBrightness brightness;
  std::unique_ptr<AiSettingsRoot> aiSettings;  // none without a secure store: the pages wait
  std::unique_ptr<AccountServices> account;
  std::unique_ptr<SecretServiceGate> secretsGate;
  QPointer<TolvaneApp> app;
  // The diagnostic run's desktop control and desktop grab.
  std::unique_ptr<AiAgentComputerService> workflowDesktop;
  std::unique_ptr<ScreenCaptureService> workflowScreens;
};

MainEngineRoot::MainEngineRoot(platform::Engine& engine, WindowKind kind)
    : engine_(engine), kind_(kind), graph_(std::make_unique<Graph>(engine)) {
  platform::WindowManager* windowManager = graph_->windowManager;
  if (!windowManager) {
    common::debugLog("windows", QStringLiteral("the host gave this engine no window manager plug-in"));
    return;
  }
  const bool diagnostic = kind_ == WindowKind::diagnosticRun;
  graph_->screens.prepare();
  if (!diagnostic) installCapture();
  // The main window stays hidden until the tray, a second start or a failed start-up shows it.
  auto ready = diagnostic ? std::function<void()>([windowManager] {
    windowManager->show();
    windowManager->focus();
  })
                          : std::function<void()>();
  windowManager->waitUntilReadyToShow(windowOptions(kind_), std::move(ready))
      .then(&lifetime_, [this] {
        if (kind_ == WindowKind::main) graph_->windowManager->setPreventClose(true);
        mount();
      });
}

MainEngineRoot::~MainEngineRoot() {
  // The view (and the root state in it) goes before the services it uses.
  if (graph_->app) delete graph_->app;
}

TolvaneApp* MainEngineRoot::app() const { return graph_->app; }

void MainEngineRoot::installCapture() {
  Graph& g = *graph_;
  g.captureWindow = std::make_unique<LifecycleCaptureWindow>(g.lifecycle, *g.windowManager, engine_.view());
  CaptureControllerDependencies d;
  d.window = g.captureWindow.get();
  d.screens = &g.screens;
  d.navigation = &g.captureNavigation;
  d.coordinator = g.services.captureCoordination();
  d.dockTimings = g.services.dockRequestTimings();
  d.clipboard = engine_.registrar().get<platform::Clipboard>();
  d.palette = g.services.colorPalette();
  const SettingsController* settings = &g.settings;
  const DockWorkspaceController* dock = &g.dockWorkspaces;
  d.historyEnabled = [settings, dock] { return dock->archivesCaptures(settings->state().saveHistory); };
  const MainWindowServicesInBuild* services = &g.services;
  d.archiveHistory = [services](HistoryArchiveInput input) -> QCoro::Task<HistoryRecord> {
    HistoryService* history = services->history();
    if (!history) throw StateError(QStringLiteral("HistoryService 未初始化"));
    co_return co_await history->archive(input);
  };
  MainWindowServicesInBuild* mutableServices = &g.services;
  d.broadcastHistoryChanged = [mutableServices](const HistoryRecord& record) {
    mutableServices->coordinator().broadcastHistoryChanged(record);  // not awaited: tool windows catch up
  };
  auto controller = std::make_unique<CaptureController>(std::move(d));
  new CaptureEarlyCancel(
      *controller, [settings] { return settings->state().shortcutFor(QStringLiteral("capture.cancel")); },
      [view = QPointer<QWidget>(engine_.view())]() -> QWindow* { return view ? view->window()->windowHandle() : nullptr; },
      controller.get());
  g.services.installCapture(std::move(controller));
}

AppRoutePages MainEngineRoot::settingsPages() const {
  SettingsPageFactory factory;
  factory.controller = &graph_->settings;
  factory.general.pickFolder = folderPicker(graph_->fileSelector);
  const MainWindowServicesInBuild* services = &graph_->services;
  factory.general.moveHistoryRoot = [services](QString folder) -> QCoro::Task<QString> {
    // Before the history has started (or when it could not) the stored setting is all there is:
    // the next start opens the history there.
    HistoryService* history = services->history();
    if (!history) co_return folder;
    co_return co_await history->setRootPath(folder);
  };
  MainWindowServicesInBuild* mutableServices = &graph_->services;
  // Not awaited: the menu stays as it is, and a window that cannot be shown is logged there.
  factory.showHistory = [mutableServices] { mutableServices->coordinator().showHistory(); };
  factory.modelSettings = [services] { return services->modelSettings(); };
  factory.pickModelsRoot = folderPicker(graph_->fileSelector);
  const SystemBrightness* brightness = &graph_->brightness;
  factory.appearance.brightness = [brightness] { return brightness->current(); };
  factory.appearance.captureSelection.prefs = &graph_->prefs;
  GlobalColorPickerPort* picker = &graph_->services.globalColorPicker();
  factory.appearance.captureSelection.pickColor = [picker] { return picker->request(); };
  factory.appearance.captureSelection.dockHistory = [picker] { return picker->requestHistory(); };
  factory.appearance.bubbleImages = {&graph_->bubbleImages, bubbleImagePicker(graph_->fileSelector)};

  AppRoutePages pages;
  Graph* g = graph_.get();
  pages.captureOverlay = [g, view = engine_.view()]() -> QWidget* {
    CaptureController* controller = g->services.captureController();
    if (!controller) return nullptr;
    auto* page = new CaptureOverlayPage(*controller, &g->settings, &g->prefs, &g->dockWorkspaces);
    CaptureOverlayPage::Hooks hooks;
    hooks.chooseStickyImage = [g, view]() {
      return chooseStickyImage(g->fileSelector, view, g->windowManager,
                               platform::PathProvider().applicationSupportDirectory());
    };
    page->setHooks(std::move(hooks));
    return page;
  };
  pages.colorPicker = [g](const std::any& request) -> QWidget* {
    CaptureController* controller = g->services.captureController();
    if (!controller) return nullptr;
    const auto* asked = std::any_cast<AnnotationColorPickerRequest>(&request);
    auto* page = new ColorPickerPage(*controller, asked ? std::optional(*asked) : std::nullopt);
    CaptureNavigationPort* navigation = &g->captureNavigation;
    // Only while it is still on top: a capture that ended meanwhile took it away already.
    QObject::connect(page, &ColorPickerPage::closeRequested, page, [navigation, page] {
      if (navigation->currentContext() == page) navigation->popIfPossible();
    }, Qt::QueuedConnection);
    return page;
  };
  pages.isColorPickerRequest = [](const std::any& extra) { return std::any_cast<AnnotationColorPickerRequest>(&extra) != nullptr; };
  pages.capturePreservesMainSurface = [g] {
    const CaptureController* controller = g->services.captureController();
    return controller && controller->state().preserveMainSurface;
  };
  if (AccountServices* account = g->account.get()) {
    // The card's avatar is chosen with the same picker and file types as a bubble picture.
    factory.accountCard = [account, pick = bubbleImagePicker(g->fileSelector)] {
      return new AccountCard(account->controller, account->legal, pick);
    };
    pages.account = [g, account]() -> QWidget* {
      return new AccountPage(account->controller, account->legal, [g] {
        if (g->app) g->app->router().push(QStringLiteral("/account/devices"));
      });
    };
    pages.devices = [account] { return new DevicesPage(account->controller, account->tokens); };
    pages.about = [account] {
      auto releases = std::make_shared<updates::ClientReleaseClient>(account->sharedApi, updates::AboutUpdateFlow::kProjectId);
      auto installer = std::make_shared<updates::ClientUpdateInstaller>(updates::ClientUpdateInstaller::Options{});
      return new AboutPage(std::make_unique<updates::AboutUpdateFlow>(releases, installer), account->legal,
                           installedNoticesFolder());
    };
  } else {
    pages.about = [] {
      return new PendingPage(QStringLiteral("关于"), secureStorageMissing(QStringLiteral("检查更新和法律文件所用的登录信息")));
    };
  }
  pages.settingsMenu = [factory] { return factory.settingsMenu(); };
  pages.general = [factory] { return factory.generalPage(); };
  pages.shortcuts = [factory] { return factory.shortcutsPage(); };
  pages.appearance = [factory] { return factory.appearancePage(); };
  pages.engines = [factory, mutableServices, g]() -> QWidget* {
    if (QWidget* page = factory.enginesPage()) return page;
    return new PendingPage(QStringLiteral("本地模型"),
                           localModelsUnavailable(*mutableServices, factory.pickModelsRoot, [g]() -> AppRouter* {
                             return g->app ? &g->app->router() : nullptr;
                           }));
  };
  if (g->aiSettings) {
    pages.ai = [g] { return g->aiSettings->aiPage(); };
    pages.capabilities = [g] { return g->aiSettings->capabilitiesPage(); };
  }
  // These keep their data in the Secret Service: while it does not answer they say so.
  SecretServiceGate* gate = g->secretsGate.get();
  pages.ai = gate->page(QStringLiteral("/settings/ai"), QStringLiteral("云端模型"), QStringLiteral("云端模型的 API 密钥"),
                        std::move(pages.ai));
  pages.account = gate->page(QStringLiteral("/account"), QStringLiteral("账户"), QStringLiteral("登录信息"),
                             std::move(pages.account));
  pages.devices = gate->page(QStringLiteral("/account/devices"), QStringLiteral("登录设备"), QStringLiteral("登录信息"),
                             std::move(pages.devices));
  return pages;
}

void MainEngineRoot::startVisibleWorkflow() {
  Graph& g = *graph_;
  ToolWindowCoordinator* tools = g.services.toolWindows();
  g.workflowDesktop = std::make_unique<X11AgentComputerService>();
  g.workflowScreens = std::make_unique<ScreenCaptureService>();
  VisibleAgentWorkflowDependencies d;
  d.desktop = g.workflowDesktop.get();
  WindowsWindowLifecycle* lifecycle = &g.lifecycle;
  ScreenCaptureService* screens = g.workflowScreens.get();
  d.captureScreen = [lifecycle, screens]() -> QCoro::Task<QString> {
    ScreenCaptureService::TopologyReader read = [lifecycle]() -> QCoro::Task<std::optional<CaptureDisplayTopology>> {
      const common::Json topology = co_await lifecycle->getCaptureDisplayTopology();
      co_return captureDisplayTopologyOfReply(topology);
    };
    const QString path = co_await screens->captureFullScreen(std::move(read));
    co_await screens->desktopFileWritten(path);
    co_return path;
  };
  const auto missing = [] { throw std::runtime_error("this engine has no tool windows"); };
  d.initializeToolWindows = [tools, missing]() -> QCoro::Task<void> {
    if (!tools) missing();
    co_await tools->initialize();
  };
  d.showToolWindow = [tools, missing](DesktopWindowKind kind, common::Json payload) -> QCoro::Task<void> {
    if (!tools) missing();
    co_await ToolWindowCoordinatorMessages::show(*tools, kind, std::move(payload));
  };
  d.invokeToolWindow = [tools, missing](DesktopWindowKind kind, MessageName method,
                                        common::Json payload) -> QCoro::Task<common::Json> {
    if (!tools) missing();
    common::Json reply = co_await ToolWindowCoordinatorMessages::invoke(*tools, kind, method, std::move(payload));
    co_return reply;
  };
  d.disposeToolWindows = [tools]() -> QCoro::Task<void> {
    if (tools) co_await tools->disposeAll();
  };
  d.sleep = [](std::chrono::milliseconds delay) -> QCoro::Task<void> { co_await QCoro::sleepFor(delay); };
  d.source = visibleWorkflowSourceOnThisDesktop();
  d.workingDirectory = QDir::currentPath();
  d.processId = QCoreApplication::applicationPid();
  d.print = [](const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
  };
  d.terminate = [](qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); };
  // The report is printed and flushed before: the process ends here, whatever else still runs.
  d.exitProcess = [](int code) { std::_Exit(code); };
  runVisibleAnnotationWorkflow(std::move(d));  // runs on this engine's loop; ends the process on failure
}

void MainEngineRoot::mount() {
  platform::EngineView* view = engine_.view();
  if (!view) return;
  QWidget* window = view->window();
  auto* environment = new ViewEnvironment(window);
  if (AccountServices* services = graph_->account.get()) {
    installFeedbackSubmit(window, [api = services->sharedApi](account::FailureReport report) {
      return account::FeedbackClient(api).submit(std::move(report));
    });
  }

  TolvaneAppDependencies d;
  d.enableWindowsSideEffects = kind_ == WindowKind::main;
  d.lifecycle = &graph_->lifecycle;
  d.prefs = &graph_->prefs;
  d.settings = &graph_->settings;
  d.windowManager = graph_->windowManager;
  d.services = &graph_->services;
  QPointer<platform::EngineView> viewGuard(view);
  d.afterFrame = [viewGuard](std::function<void()> run) {
    if (viewGuard) viewGuard->addNextFrameCallback(std::move(run));
  };
  d.platformBrightness = graph_->brightness.current();
  auto* app = new TolvaneApp(std::move(d), settingsPages(), environment);
  graph_->app = app;
  view->setContent(app);
  tellWhenPreferencesSetAside(engine_.registrar().get<platform::PreferenceStore>(), app->feedbackHost());
  AnnotationEditorController::dropOversizeStoredSession(engine_.registrar().get<platform::PreferenceStore>());
  if (CaptureController* capture = graph_->services.captureController()) {
    AppRouter* router = &app->router();
    graph_->captureNavigation.bind({[router] { return router->currentContext(); },
                                    [router](const QString& path) { return router->push(path); },
                                    [router] { return router->canPop(); }, [router] { router->pop(); },
                                    [router](const QString& path, const std::any& extra) { return router->push(path, extra); }});
    new CaptureShortcuts(*capture, app->feedbackHost().controller(), app);
    QTimer::singleShot(kOverlayWarmUpDelayMs, app, [overlay = settingsPages().captureOverlay] {
      const std::unique_ptr<QWidget> page(overlay());
      if (!page) return;
      page->resize(kOverlayWarmUpSize);
      QImage frame(kOverlayWarmUpSize, QImage::Format_ARGB32_Premultiplied);
      page->render(&frame);
    });
  }

  QObject::connect(&graph_->brightness, &SystemBrightness::changed, app,
                   [app](PlatformBrightness brightness) { app->state().setPlatformBrightness(brightness); });
  graph_->brightness.refresh();
  graph_->settings.load();

  if (kind_ == WindowKind::diagnosticRun) QTimer::singleShot(kDiagnosticStartDelayMs, app, [this] { startVisibleWorkflow(); });
}

}  // namespace app
