#pragma once

#include <memory>

#include "app/app/stand_in_services.h"
#include "app/main/main_window_coordinator.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class HistoryService;
class SemanticHistoryServices;

// The main window's services as far as this build runs them: the capture history and the
// tool-window coordinator (the stand-in when the engine has no multi-window facility), with a
// stand-in for the capture controller.
class MainWindowServicesInBuild : public StandInMainWindowServices {
 public:
  MainWindowServicesInBuild(platform::PluginRegistrar& registrar, std::function<void()> showMainWindow,
                            std::function<void(const QString& notice)> tellUser);
  ~MainWindowServicesInBuild() override;

  ToolWindowCoordinatorPort& coordinator() override;
  QCoro::Task<void> startHistory(QString modelsRoot) override;
  // The started history service; none before it started or when its start failed.
  HistoryService* history() const override;

 private:
  platform::PluginRegistrar& registrar_;
  std::unique_ptr<SemanticHistoryServices> semantic_;  // outlives the history that uses it
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<MainWindowCoordinator> coordinator_;
};

}  // namespace app
