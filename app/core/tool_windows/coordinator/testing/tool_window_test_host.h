#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/multi_window/multi_window_host.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::testing {

// One process with a main engine and its coordinator, whose group windows are engines of the
// stand-in group-window module. Needs a running Qt application; preferences live in a temporary
// folder that `reopen` keeps, so a second coordinator sees what the first one saved.
class ToolWindowTestHost {
 public:
  static inline const QRect kWorkArea{0, 0, 1920, 1040};

  // What a test adds to each new coordinator (the messages of the services it plays).
  using Prepare = std::function<void(ToolWindowCoordinator&)>;

  // `modulePath`: the stand-in module; `timings`: the coordinator's waits (the product's by default).
  explicit ToolWindowTestHost(QString modulePath, ToolWindowCoordinatorTimings timings = {}, Prepare prepare = {});
  ~ToolWindowTestHost();

  ToolWindowCoordinator& coordinator() { return *coordinator_; }
  platform::MultiWindow& mainWindow() { return *main_; }
  platform::MultiWindowHost& host() { return *host_; }
  platform::PreferenceStore& preferences() { return *store_; }
  Prefs& prefs() { return *prefs_; }
  const QString& picturesFolder() const { return pictures_; }

  // A new main engine and coordinator over the same preferences (a restart of the main window).
  void restart();

  // Runs the event loop until `done` or about `limitMs`; returns done().
  static bool waitFor(const std::function<bool()>& done, int limitMs = 5000);
  // A call from the main window to `window`, waited for.
  platform::MethodResult call(const QString& window, const QString& method, const common::Json& arguments = nullptr);
  // The envelopes the stand-in window received, in order.
  common::Json log(const QString& window);
  // The envelopes of `method` that the window received.
  common::Json received(const QString& window, const QString& method);

 private:
  void build();
  void tearDown();

  QString modulePath_;
  ToolWindowCoordinatorTimings timings_;
  Prepare prepare_;
  QTemporaryDir folder_;
  QString pictures_;
  platform::EngineProject project_;
  std::unique_ptr<platform::MultiWindowHost> host_;
  std::unique_ptr<platform::Engine> engine_;
  platform::MultiWindow* main_ = nullptr;
  std::unique_ptr<platform::PreferenceStore> store_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<ToolWindowCoordinator> coordinator_;
};

}  // namespace app::testing
