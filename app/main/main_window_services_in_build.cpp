#include "app/main/main_window_services_in_build.h"

#include <QPointer>

#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "app/core/history/semantic/semantic_history_services.h"
#include "common/log.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/multi_window/multi_window.h"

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

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

QCoro::Task<void> MainWindowServicesInBuild::startHistory(QString modelsRoot) {
  try {
    if (!semantic_) semantic_ = std::make_unique<SemanticHistoryServices>(registrar_.messenger());
    history_ = historyServiceProvider(registrar_, {semantic_->factories(modelsRoot), {}});
    co_await history_->initialize(modelsRoot.isEmpty() ? std::nullopt : std::optional<QString>(modelsRoot));
  } catch (const std::exception& e) {
    // The window runs on without a history: saving and the history location move are unavailable.
    common::debugLog("history", QStringLiteral("the history service did not start: ") + QString::fromUtf8(e.what()));
  }
}

HistoryService* MainWindowServicesInBuild::history() const {
  return history_ && history_->isReady() ? history_.get() : nullptr;
}

}  // namespace app
