#include "tools/ui_shots/model_settings_shots.h"

#include <QDir>
#include <QTemporaryDir>

#include "app/core/model_settings/model_settings_controller.h"
#include "app/core/models/model_download_manager.h"
#include "app/core/models/model_file_verifier.h"
#include "app/core/models/model_registry.h"
#include "app/features/settings/models/engine_model_settings_page.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/theme/qt_app_theme.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

void modelSettingsShots(const std::function<void(QWidget*, const QString&)>& save) {
  for (bool dark : {false, true}) {
    QTemporaryDir dir;
    const QString root = dir.filePath("models");
    QDir().mkpath(root);
    QDir().mkpath(dir.filePath("next"));
    platform::PreferenceStore store(dir.filePath("preferences.json"));
    Prefs prefs([&store] { return &store; });
    ModelRegistryCaches caches;
    ModelFileVerifier verifier;
    ModelRegistry registry(root, caches, verifier);
    ModelInstallTables tables;
    ModelDownloadManager downloads(tables, verifier);
    ModelSettingsController controller({.registry = registry,
                                        .downloads = downloads,
                                        .prefs = prefs,
                                        .applicationSupportDirectory = dir.filePath("support")});
    auto* page = new EngineModelSettingsPage(controller, {});
    testing::PageWindow window(page, {480, 780}, dark);
    applyQtTheme(window.window.get(), window.window.env->theme());
    common::waitForTask(controller.initialRefresh());
    common::waitForTask(controller.setModelsRootPath(dir.filePath("next")));
    testing::PageWindow::settle();
    save(window.window.get(), QStringLiteral("local-models-") + (dark ? "dark" : "light") + ".png");
  }
}

}  // namespace app
