#pragma once

#include <QString>

#include "platform/engine/app_module.h"

namespace platform {

// Loads an app module and finds its entry point. A module is loaded once per process and stays
// loaded (objects of its types may outlive any one engine); each engine calls the entry itself.
class AppModuleLoader {
 public:
  // nullptr with `error` set when the file cannot be loaded or lacks the entry point.
  static AppEntryFunction load(const QString& modulePath, QString* error);
};

}  // namespace platform
