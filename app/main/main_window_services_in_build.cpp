#include "app/main/main_window_services_in_build.h"

#include <QPointer>

#include "app/core/history/history_service.h"
#include "app/features/capture/capture_controller.h"
#include "app/core/history/history_service_provider.h"
#include "common/log.h"

namespace app {

MainWindowServicesInBuild::MainWindowServicesInBuild(platform::PluginRegistrar& registrar,
                                                     std::function<void()> showMainWindow)
    : StandInMainWindowServices(std::move(showMainWindow)), registrar_(registrar) {}

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

CaptureControllerPort& MainWindowServicesInBuild::capture() {
  if (capture_) return *capture_;
  return StandInMainWindowServices::capture();
}

void MainWindowServicesInBuild::installCapture(std::unique_ptr<CaptureController> controller) {
  capture_ = std::move(controller);
}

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
