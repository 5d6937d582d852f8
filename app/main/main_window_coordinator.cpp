#include "app/main/main_window_coordinator.h"

#include "common/log.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

MainWindowCoordinator::MainWindowCoordinator(platform::PluginRegistrar& registrar, platform::MultiWindow& windows,
                                             std::function<void()> showMainWindow)
    : prefs_(Prefs::forRegistrar(registrar)), images_(prefs_, {platform::PathProvider().picturesDirectory(), platform::PathProvider().documentsDirectory()}) {
  ToolWindowCoordinatorDependencies d;
  d.windows = &windows;
  d.prefs = &prefs_;
  d.primaryDisplay = [this] { return screens_.primaryDisplay(); };
  d.savePng = [this](const QByteArray& png, const QString& name) { return images_.savePng(png, name); };
  d.showMainWindow = std::move(showMainWindow);
  coordinator_ = std::make_unique<ToolWindowCoordinator>(std::move(d));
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

void MainWindowCoordinator::setToolWindowAppearance(const ToolWindowAppearance& appearance) {
  coordinator_->setToolWindowAppearance(appearance.transparencyEnabled, appearance.opacity);
}

QCoro::Task<void> MainWindowCoordinator::setTheme(common::Json payload) {
  coordinator_->setTheme(std::move(payload));
  co_return;
}

ToolWindowServiceHooks& MainWindowCoordinator::serviceHooks() { return coordinator_->hooks(); }

QCoro::Task<void> MainWindowCoordinator::showTool(DesktopWindowKind kind, common::Json payload) {
  co_await coordinator_->show(kind, std::move(payload));
}

QCoro::Task<void> MainWindowCoordinator::broadcastHistoryChanged(std::optional<HistoryRecord> record) {
  co_await coordinator_->broadcastHistoryChanged(std::move(record));
}

}  // namespace app
