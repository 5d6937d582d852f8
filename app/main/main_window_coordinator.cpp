#include "app/main/main_window_coordinator.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/main/main_window_messages.h"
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
  coordinator_ = std::make_unique<ToolWindowCoordinator>(std::move(d));
  addCaptureDisplayTopologyMessage(coordinator_->messages(), std::move(captureDisplayTopology));
  reserveMainWindowMessages(coordinator_->messages());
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

void MainWindowCoordinator::setHotkeyCaptureHook(Hook hook) { coordinator_->captureHandOff().setHotkeyStarter(std::move(hook)); }

void MainWindowCoordinator::setCaptureStarters(CaptureStarters starters) {
  coordinator_->captureHandOff().setToolWindowStarter(std::move(starters.toolWindow));
  coordinator_->captureHandOff().setBubbleStarter(std::move(starters.bubble));
}

QCoro::Task<void> MainWindowCoordinator::setScreenshotBubbleEnabled(bool enabled) {
  co_await coordinator_->setScreenshotBubbleEnabled(enabled);
}

void MainWindowCoordinator::setScreenshotBubbleConfig(const ScreenshotBubbleConfig& config) {
  coordinator_->setScreenshotBubbleConfig(config);
}

void MainWindowCoordinator::setToolWindowAppearance(const ToolWindowAppearance& appearance) {
  // Each window that fails to take it is logged by the broadcast itself.
  [](QCoro::Task<void> broadcast) -> QCoro::Task<void> { co_await std::move(broadcast); }(
      coordinator_->setToolWindowAppearance(appearance));
}

QCoro::Task<void> MainWindowCoordinator::setTheme(common::Json payload) {
  co_await ToolWindowCoordinatorMessages::setTheme(*coordinator_, std::move(payload));
}

MessageRegistry& MainWindowCoordinator::messages() { return coordinator_->messages(); }

MessageRegistry& MainWindowCoordinator::bubbleMessages() { return coordinator_->bubbleMessages(); }

QCoro::Task<void> MainWindowCoordinator::showTool(DesktopWindowKind kind, common::Json payload) {
  co_await ToolWindowCoordinatorMessages::show(*coordinator_, kind, std::move(payload));
}

QCoro::Task<void> MainWindowCoordinator::broadcastHistoryChanged(std::optional<HistoryRecord> record) {
  co_await sendHistoryChanged(coordinator_->broadcaster(), record);
}

}  // namespace app
