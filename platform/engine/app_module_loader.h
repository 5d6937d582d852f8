#pragma once

#include <QString>

#include "common/expected.h"
#include "platform/engine/app_module.h"

namespace platform {

// Loads an app module and finds its entry point. A module is loaded once per process and stays
// loaded (objects of its types may outlive any one engine); each engine calls the entry itself.
class AppModuleLoader {
 public:
  // Errors: "moduleLoadFailed" when the file cannot be loaded, "moduleEntryMissing" when it lacks
  // the entry point. Waits for a preload of the same module still under way.
  static common::Expected<AppEntryFunction> load(const QString& modulePath);
  // Starts loading the module on a thread of its own, so the program's own start (its windows,
  // its tray icon) goes on meanwhile; load() then finds it loaded. Once per module.
  static void preload(const QString& modulePath);
};

}  // namespace platform
