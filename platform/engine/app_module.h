#pragma once

#include <QString>

#include <string>
#include <vector>

namespace platform {

class Engine;

// What the app module returns for one engine. The engine owns it and destroys it before its
// plug-ins, view and messenger, so the instance may use all of them until its destructor ends.
class AppInstance {
 public:
  virtual ~AppInstance() = default;
};

// What an engine gives the module's entry point.
struct AppEntryArguments {
  std::vector<std::string> arguments;  // the project's entry-point arguments (UTF-8)
  QString launchText;                  // the text a sub-window was created with; empty for the main engine
  bool subWindow = false;
};

// Name of the one C function the module exports.
inline constexpr char kAppEntrySymbol[] = "tolvane_app_create";

using AppEntryFunction = AppInstance* (*)(Engine* engine, const AppEntryArguments* arguments);

}  // namespace platform

// Defined by the app module, called by each engine once with its own handle. Returns a new
// instance the engine owns, or nullptr when the app cannot start (the engine then fails). Must not
// keep state across calls: two engines in one process each get an independent object graph.
extern "C" __attribute__((visibility("default"))) platform::AppInstance* tolvane_app_create(
    platform::Engine* engine, const platform::AppEntryArguments* arguments);
