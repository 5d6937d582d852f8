// The module's entry point: one app instance per engine.
#include <QWidget>

#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"

namespace app {
namespace {

// Until the application's screens exist, each engine shows an empty view.
class AppRoot : public platform::AppInstance {
 public:
  explicit AppRoot(platform::Engine& engine) { engine.view()->setContent(new QWidget); }
};

}  // namespace
}  // namespace app

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments*) {
  return new app::AppRoot(*engine);
}
