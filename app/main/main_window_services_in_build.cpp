#include "app/main/main_window_services_in_build.h"

#include <QPointer>

#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "common/log.h"

namespace app {

MainWindowServicesInBuild::MainWindowServicesInBuild(platform::PluginRegistrar& registrar,
                                                     std::function<void()> showMainWindow,
                                                     std::function<void(const QString&)> tellUser)
    : StandInMainWindowServices(std::move(showMainWindow), std::move(tellUser)), registrar_(registrar) {}

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

QCoro::Task<void> MainWindowServicesInBuild::startHistory(QString modelsRoot) {
  try {
    history_ = historyServiceProvider(registrar_);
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
