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
  // the entry point.
  static common::Expected<AppEntryFunction> load(const QString& modulePath);
};

}  // namespace platform
