#pragma once

namespace platform {

class PluginRegistrar;

// Adds the window manager, screen info, clipboard, file selector, URL launcher, path provider,
// secure storage and this engine's preference store to one engine's registrar.
void registerStandardPlugins(PluginRegistrar& registrar);

}  // namespace platform
