#pragma once

namespace platform {
class Engine;
}

namespace host {

// The platform plug-ins the host gives every engine, main and sub-window alike.
void registerHostPlugins(platform::Engine& engine);
// The window-created callback of the multi-window facility: plug-ins and the palette channel.
void onSubWindowCreated(platform::Engine& engine);

}  // namespace host
