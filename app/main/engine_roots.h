#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/app/router/app_routes.h"
#include "app/main/window_kind.h"
#include "platform/engine/app_module.h"

namespace platform {
class Engine;
}  // namespace platform

namespace app {

class TolvaneApp;

// The object graph of the main window's engine (also of the diagnostic run): settings, the host
// channel, the services and the root view, all owned here; nothing is shared with other engines.
class MainEngineRoot : public platform::AppInstance {
 public:
  // Prepares the native window and mounts the root view once the window is ready.
  MainEngineRoot(platform::Engine& engine, WindowKind kind);
  ~MainEngineRoot() override;

  TolvaneApp* app() const;

 private:
  struct Graph;
  void mount();
  void installCapture();
  // The "--visible-agent-workflow" run over this engine's services.
  void startVisibleWorkflow();
  AppRoutePages settingsPages() const;

  platform::Engine& engine_;
  WindowKind kind_;
  std::unique_ptr<Graph> graph_;
  QObject lifetime_;  // context of the work that waits for the window
};

}  // namespace app
