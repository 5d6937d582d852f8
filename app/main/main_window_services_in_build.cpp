#include "app/main/main_window_services_in_build.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "app/core/models/model_root_migration_manager.h"
#include "app/core/storage/prefs.h"
#include "common/log.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

MainWindowServicesInBuild::MainWindowServicesInBuild(platform::PluginRegistrar& registrar,
                                                     std::function<void()> showMainWindow)
    : StandInMainWindowServices(std::move(showMainWindow)), registrar_(registrar) {}

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

QCoro::Task<QString> MainWindowServicesInBuild::prepareModelsRoot() {
  const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
  const QString support = paths ? paths->applicationSupportDirectory() : QString();
  Prefs prefs = Prefs::forRegistrar(registrar_);
  ModelsRootStartup startup{prefs.store(), support, verifier_, QCoreApplication::applicationFilePath()};
  const QString root = co_await app::prepareModelsRoot(std::move(startup));
  co_return root;
}

QCoro::Task<void> MainWindowServicesInBuild::startHistory(QString modelsRoot) {
  try {
    history_ = historyServiceProvider(registrar_);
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
