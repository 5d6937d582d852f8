#include "app/main/main_window_coordinator.h"

#include "common/log.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

MainWindowCoordinator::MainWindowCoordinator(platform::PluginRegistrar& registrar, platform::MultiWindow& windows,
                                             std::function<void()> showMainWindow,
                                             std::function<QCoro::Task<common::Json>()> captureDisplayTopology)
    : prefs_(Prefs::forRegistrar(registrar)), images_(prefs_, {platform::PathProvider().picturesDirectory(), platform::PathProvider().documentsDirectory()}) {
  bubble_ = std::make_unique<ScreenshotBubbleWindowHost>(ScreenshotBubbleWindowHost::Dependencies{.windows = &windows});
  ToolWindowCoordinatorDependencies d;
  d.windows = &windows;
  d.bubble = bubble_.get();
  d.prefs = &prefs_;
  d.primaryDisplay = [this] { return screens_.primaryDisplay(); };
  d.savePng = [this](const QByteArray& png, const QString& name) { return images_.savePng(png, name); };
  d.showMainWindow = std::move(showMainWindow);
  d.captureDisplayTopology = std::move(captureDisplayTopology);
  coordinator_ = std::make_unique<ToolWindowCoordinator>(std::move(d));
  bubble_->attach(coordinator_.get());
}

MainWindowCoordinator::~MainWindowCoordinator() = default;

QCoro::Task<void> MainWindowCoordinator::initialize() { co_await coordinator_->initialize(); }

QCoro::Task<void> MainWindowCoordinator::disposeAll() { co_await coordinator_->disposeAll(); }

QCoro::Task<void> MainWindowCoordinator::openToolsFromTray() { co_await coordinator_->openToolsFromTray(); }

QCoro::Task<void> MainWindowCoordinator::showHistory() {
  // The tray has nobody to answer to: a window that cannot be shown is logged.
  try {
    co_await coordinator_->show(DesktopWindowKind::history);
  } catch (const std::exception& e) {
    common::debugLog("tool-window", QStringLiteral("the history window could not be shown: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> MainWindowCoordinator::handleGlobalHotkey() { co_await coordinator_->handleGlobalHotkey(); }

void MainWindowCoordinator::setHotkeyCaptureHook(Hook hook) { coordinator_->hooks().hotkeyCaptureHandler = std::move(hook); }

QCoro::Task<void> MainWindowCoordinator::setScreenshotBubbleEnabled(bool enabled) {
  co_await coordinator_->setScreenshotBubbleEnabled(enabled);
}

void MainWindowCoordinator::setScreenshotBubbleConfig(const ScreenshotBubbleConfig& config) {
  coordinator_->setScreenshotBubbleConfig(config);
}

void MainWindowCoordinator::installScreenshotBubbleHooks() {
  ToolWindowServiceHooks& hooks = coordinator_->hooks();
  ToolWindowCoordinator* coordinator = coordinator_.get();
  hooks.bubbleRestoreHandler = [coordinator] { return coordinator->restorePrimaryWindowFromScreenshotBubble(); };
  hooks.bubbleActionHandler = [coordinator](ScreenshotBubbleAction action) -> QCoro::Task<void> {
    const common::Json kKeepBubble = common::Json::object();
    using A = ScreenshotBubbleAction;
    ToolWindowServiceHooks& installed = coordinator->hooks();
    switch (action) {
      case A::capture:
        if (installed.bubbleCaptureHandler) co_await installed.bubbleCaptureHandler();
        co_return;
      case A::selectImage:
        if (installed.bubbleImageHandler) co_await installed.bubbleImageHandler();
        co_return;
      case A::translation: co_await coordinator->show(DesktopWindowKind::translation, kKeepBubble, true); co_return;
      case A::aiChat: co_await coordinator->show(DesktopWindowKind::aiChat, kKeepBubble, true); co_return;
      case A::annotationEditor:
        co_await coordinator->show(DesktopWindowKind::annotationEditor, kKeepBubble, true);
        co_return;
      case A::history: co_await coordinator->show(DesktopWindowKind::history, kKeepBubble, true); co_return;
      case A::captureOcr: co_await coordinator->requestScreenshotBubbleCapture(DesktopWindowKind::ocr); co_return;
      case A::captureAiChat: co_await coordinator->requestScreenshotBubbleCapture(DesktopWindowKind::aiChat); co_return;
      case A::captureTranslation:
        co_await coordinator->requestScreenshotBubbleCapture(DesktopWindowKind::translation);
        co_return;
      case A::captureAnnotationEditor:
        co_await coordinator->requestScreenshotBubbleCapture(DesktopWindowKind::annotationEditor);
        co_return;
    }
  };
}

void MainWindowCoordinator::setToolWindowAppearance(const ToolWindowAppearance& appearance) {
  // Each window that fails to take it is logged by the broadcast itself.
  [](QCoro::Task<void> broadcast) -> QCoro::Task<void> { co_await std::move(broadcast); }(
      coordinator_->setToolWindowAppearance(appearance));
}

QCoro::Task<void> MainWindowCoordinator::setTheme(common::Json payload) { co_await coordinator_->setTheme(std::move(payload)); }

ToolWindowServiceHooks& MainWindowCoordinator::serviceHooks() { return coordinator_->hooks(); }

QCoro::Task<void> MainWindowCoordinator::showTool(DesktopWindowKind kind, common::Json payload) {
  co_await coordinator_->show(kind, std::move(payload));
}

QCoro::Task<void> MainWindowCoordinator::broadcastHistoryChanged(std::optional<HistoryRecord> record) {
  co_await coordinator_->broadcastHistoryChanged(std::move(record));
}

}  // namespace app
