#include "app/main/main_window_services_in_build.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "app/core/history/semantic/semantic_history_services.h"
#include "app/core/models/model_root_migration_manager.h"
#include "app/core/storage/prefs.h"
#include "app/features/capture/capture_controller.h"
#include "common/log.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

MainWindowServicesInBuild::MainWindowServicesInBuild(platform::PluginRegistrar& registrar,
                                                     std::function<void()> showMainWindow,
                                                     std::function<void(const QString&)> tellUser)
    : StandInMainWindowServices(showMainWindow, std::move(tellUser)), registrar_(registrar) {
  if (auto* windows = registrar.get<platform::MultiWindow>())
    coordinator_ = std::make_unique<MainWindowCoordinator>(registrar, *windows, std::move(showMainWindow));
}

ToolWindowCoordinatorPort& MainWindowServicesInBuild::coordinator() {
  return coordinator_ ? static_cast<ToolWindowCoordinatorPort&>(*coordinator_) : StandInMainWindowServices::coordinator();
}

ToolWindowCaptureCoordination* MainWindowServicesInBuild::captureCoordination() {
  return coordinator_ ? &coordinator_->coordinator() : nullptr;
}

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

CaptureControllerPort& MainWindowServicesInBuild::capture() {
  if (capture_) return *capture_;
  return StandInMainWindowServices::capture();
}

void MainWindowServicesInBuild::installCapture(std::unique_ptr<CaptureController> controller) {
  capture_ = std::move(controller);
}

QCoro::Task<QString> MainWindowServicesInBuild::prepareModelsRoot() {
  const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
  const QString support = paths ? paths->applicationSupportDirectory() : QString();
  Prefs prefs = Prefs::forRegistrar(registrar_);
  ModelsRootStartup startup{prefs.store(), support, verifier_, QCoreApplication::applicationFilePath()};
  const QString root = co_await app::prepareModelsRoot(std::move(startup));
  co_return root;
}

QCoro::Task<void> MainWindowServicesInBuild::installScreenshotBubbleHooks() {
  if (coordinator_) coordinator_->installScreenshotBubbleHooks();
  co_return;
}

QCoro::Task<void> MainWindowServicesInBuild::startHistory(QString modelsRoot) {
  try {
    if (!semantic_) semantic_ = std::make_unique<SemanticHistoryServices>(registrar_.messenger(), verifier_);
    history_ = historyServiceProvider(registrar_, {semantic_->factories(modelsRoot), {}});
    // A named value: this compiler destroyed a temporary QString inside an awaited expression twice.
    std::optional<QString> root;
    if (!modelsRoot.isEmpty()) root = modelsRoot;
    co_await history_->initialize(std::move(root));
  } catch (const std::exception& e) {
    // The window runs on without a history: saving and the history location move are unavailable.
    common::debugLog("history", QStringLiteral("the history service did not start: ") + QString::fromUtf8(e.what()));
  }
}

HistoryService* MainWindowServicesInBuild::history() const {
  return history_ && history_->isReady() ? history_.get() : nullptr;
}

}  // namespace app
