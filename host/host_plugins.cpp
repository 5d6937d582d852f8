#include "host/host_plugins.h"

#include "host/palette_window.h"
#include "host/window_state_trace.h"

#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/plugins/standard_plugins.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace host {

void registerHostPlugins(platform::Engine& engine) {
  if (engine.registrar().get<platform::WindowManager>() == nullptr) {
    platform::registerStandardPlugins(engine.registrar());
  }
}

void onSubWindowCreated(platform::Engine& engine) {
  registerHostPlugins(engine);
  engine.registrar().add(std::make_unique<PaletteWindow>(engine));
  WindowStateTrace::attach(engine.view()->window());
}

}  // namespace host
