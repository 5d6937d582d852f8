#pragma once

#include <memory>

#include "app/app/stand_in_services.h"
#include "app/main/main_window_coordinator.h"
#include "app/core/models/model_file_verifier.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class CaptureController;
class HistoryService;
class SemanticHistoryServices;

// The main window's services as far as this build runs them: the models root, the capture history,
// the capture controller and the tool-window coordinator (the stand-in when the engine has no
// multi-window facility).
class MainWindowServicesInBuild : public StandInMainWindowServices {
 public:
  MainWindowServicesInBuild(platform::PluginRegistrar& registrar, std::function<void()> showMainWindow,
                            std::function<void(const QString& notice)> tellUser);
  ~MainWindowServicesInBuild() override;

  ToolWindowCoordinatorPort& coordinator() override;
  // The real coordinator's side of a capture; none without the multi-window facility.
  ToolWindowCaptureCoordination* captureCoordination();

  // The capture controller once the window can host the overlay; the idle stand-in before.
  CaptureControllerPort& capture() override;
  void installCapture(std::unique_ptr<CaptureController> controller);
  CaptureController* captureController() const { return capture_.get(); }

  // Runs or resumes a requested move of the models root before any service opens a model file.
  QCoro::Task<QString> prepareModelsRoot() override;
  QCoro::Task<void> installScreenshotBubbleHooks() override;
  QCoro::Task<void> startHistory(QString modelsRoot) override;
  // The started history service; none before it started or when its start failed.
  HistoryService* history() const override;

 private:
  platform::PluginRegistrar& registrar_;
  ModelFileVerifier verifier_;  // this engine's model file hashing
  std::unique_ptr<SemanticHistoryServices> semantic_;  // outlives the history that uses it
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<MainWindowCoordinator> coordinator_;
  std::unique_ptr<CaptureController> capture_;
};

}  // namespace app
