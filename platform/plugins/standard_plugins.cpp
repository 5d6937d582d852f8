#include "platform/plugins/standard_plugins.h"

#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/screen_info/screen_info.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/plugins/window_manager/window_manager.h"

#include <memory>

namespace platform {

void registerStandardPlugins(PluginRegistrar& registrar) {
  PathProvider* paths = registrar.add(std::make_unique<PathProvider>());
  registrar.add(std::make_unique<PreferenceStore>(paths->applicationSupportDirectory() + QLatin1Char('/') +
                                                  PreferenceStore::fileName()));
  registrar.add(std::make_unique<SecureStorage>());
  registrar.add(std::make_unique<WindowManager>(registrar.view()));
  registrar.add(std::make_unique<ScreenInfo>());
  registrar.add(std::make_unique<Clipboard>());
  registrar.add(std::make_unique<FileSelector>(registrar.view()));
  registrar.add(std::make_unique<UrlLauncher>());
}

}  // namespace platform
