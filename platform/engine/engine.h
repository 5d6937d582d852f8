#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "common/expected.h"
#include "platform/engine/app_module.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/engine_project.h"
#include "platform/engine/engine_view.h"
#include "platform/engine/plugin_registrar.h"

namespace platform {

// How one engine starts.
struct EngineOptions {
  QString launchText;  // for a sub-window: what the app's entry receives
  bool subWindow = false;
  QSize initialSize;  // of the view; empty keeps Qt's default
};

// One running instance of the app module with its own view, messenger pair, plug-ins and app
// object graph. Built in two steps so plug-ins exist before the app starts: construct, register
// plug-ins on registrar(), then run(). Destroying the engine destroys, in order, the app instance,
// the plug-ins, the view (unless its window already deleted it) and the messengers.
class Engine : public QObject {
  Q_OBJECT
 public:
  using Options = EngineOptions;

  explicit Engine(EngineProject project, Options options = {});
  ~Engine() override;

  // Loads the app module and calls its entry point with this engine. Runs once; an error when the
  // module cannot be loaded (AppModuleLoader's codes), its entry throws ("appStartFailed") or
  // returns no instance ("appNoInstance"), or when run again after a failed start
  // ("engineAlreadyStarted"; again after a good start it succeeds).
  common::Expected<void> run();
  bool isRunning() const { return app_ != nullptr; }

  const EngineProject& project() const { return project_; }
  const QString& launchText() const { return options_.launchText; }
  bool isSubWindow() const { return options_.subWindow; }

  // nullptr once a window that held the view has deleted it.
  EngineView* view() const { return view_; }
  PluginRegistrar& registrar() { return *registrar_; }
  // The platform side: host and plug-ins set handlers and send here.
  BinaryMessenger& messenger() { return *platformSide_; }
  // The app side: the app module's channels live here.
  BinaryMessenger& appMessenger() { return *appSide_; }
  AppInstance* appInstance() const { return app_.get(); }

  // One-shot: runs after the view's next frame.
  void setNextFrameCallback(std::function<void()> callback);
  void forceRedraw();
  // Qt follows font changes of the session itself; this only redraws with them.
  void reloadSystemFonts();

 private:
  EngineProject project_;
  Options options_;
  std::unique_ptr<BinaryMessenger> platformSide_;
  std::unique_ptr<BinaryMessenger> appSide_;
  QPointer<EngineView> view_;
  std::unique_ptr<PluginRegistrar> registrar_;
  std::unique_ptr<AppInstance> app_;
  bool started_ = false;
};

}  // namespace platform
