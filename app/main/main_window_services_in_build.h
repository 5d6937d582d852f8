#pragma once

#include <memory>

#include "app/app/stand_in_services.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class CaptureController;
class HistoryService;

// The main window's services as far as this build runs them: the capture history and the capture
// controller, with a stand-in for the coordinator.
class MainWindowServicesInBuild : public StandInMainWindowServices {
 public:
  MainWindowServicesInBuild(platform::PluginRegistrar& registrar, std::function<void()> showMainWindow);
  ~MainWindowServicesInBuild() override;

  // The capture controller once the window can host the overlay; the idle stand-in before.
  CaptureControllerPort& capture() override;
  void installCapture(std::unique_ptr<CaptureController> controller);
  CaptureController* captureController() const { return capture_.get(); }

  QCoro::Task<void> startHistory(QString modelsRoot) override;
  // The started history service; none before it started or when its start failed.
  HistoryService* history() const;

 private:
  platform::PluginRegistrar& registrar_;
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<CaptureController> capture_;
};

}  // namespace app
