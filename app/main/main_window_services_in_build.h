#pragma once

#include <memory>

#include "app/app/stand_in_services.h"
#include "app/core/models/model_file_verifier.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class HistoryService;

// The main window's services as far as this build runs them: the models root and the capture history, with stand-ins
// for the coordinator and the capture controller.
class MainWindowServicesInBuild : public StandInMainWindowServices {
 public:
  MainWindowServicesInBuild(platform::PluginRegistrar& registrar, std::function<void()> showMainWindow);
  ~MainWindowServicesInBuild() override;

  // Runs or resumes a requested move of the models root before any service opens a model file.
  QCoro::Task<QString> prepareModelsRoot() override;
  QCoro::Task<void> startHistory(QString modelsRoot) override;
  // The started history service; none before it started or when its start failed.
  HistoryService* history() const;

 private:
  platform::PluginRegistrar& registrar_;
  ModelFileVerifier verifier_;  // this engine's model file hashing
  std::unique_ptr<HistoryService> history_;
};

}  // namespace app
