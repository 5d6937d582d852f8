#include "tools/ui_shots/model_settings_shots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/settings/models/model_settings_controller.h"
#include "app/core/history/semantic/search_model_manifests.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_model_manifests.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/features/settings/models/engine_model_settings_page.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/theme/qt_app_theme.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using Fault = tolvane::test::RangeFileServer::Fault;

// A built-in model's id and texts with one file of the loopback server.
LocalModelManifest servedAs(LocalModelManifest manifest, const tolvane::test::RangeFileServer& server, const QString& path,
                            const QByteArray& body) {
  manifest.artifacts = {{server.url(path), common::sha256Hex(body), body.size(), QStringLiteral("model.bin"), {}}};
  return manifest;
}

void waitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10000) QTest::qWait(10);
}

}  // namespace

// The page over a loopback server: one model installed, one downloading, one failed, the rest not
// installed, and a pending move of the models root.
void modelSettingsShots(const std::function<void(QWidget*, const QString&)>& save) {
  const QByteArray body(4'000'000, 'm');
  for (bool dark : {false, true}) {
    tolvane::test::RangeFileServer server;
    server.setBody("/installed.bin", body);
    server.setBody("/slow.bin", body);
    server.pushFault("/slow.bin", {Fault::stallAfter, 1'500'000});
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
    const std::map<QString, QString> noAlternates;
    ModelDownloadManager::Options options;
    options.alternates = &noAlternates;
    ModelDownloadManager downloads(tables, verifier, options);
    std::vector<LocalModelManifest> manifests{servedAs(ocrPpOcrV6Small(), server, "/installed.bin", body),
                                              servedAs(ocrPpOcrV5Server(), server, "/slow.bin", body),
                                              servedAs(ocrPpOcrV6Medium(), server, "/missing.bin", body),
                                              semanticMultilingualE5Small()};
    for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates())
      manifests.push_back(servedAs(translationManifest(spec), server, "/missing.bin", body));
    const QString installed = manifests[0].id, slow = manifests[1].id, missing = manifests[2].id;
    ModelSettingsController controller({.registry = registry,
                                        .downloads = downloads,
                                        .prefs = prefs,
                                        .applicationSupportDirectory = dir.filePath("support"),
                                        .manifests = std::move(manifests)});
    auto* page = new EngineModelSettingsPage(controller, {});
    testing::PageWindow window(page, {480, 780}, dark);
    applyQtTheme(window.window.get(), window.window.env->theme());
    common::waitForTask(controller.initialRefresh());
    common::waitForTask(controller.install(ModelGroup::ocr, installed));
    common::waitForTask(controller.install(ModelGroup::ocr, missing));
    common::waitForTask(controller.setModelsRootPath(dir.filePath("next")));
    auto downloading = controller.install(ModelGroup::ocr, slow);
    waitFor([&] { return controller.state().ocrModels[1].progress >= 0.3; });
    testing::PageWindow::settle();
    save(window.window.get(), QStringLiteral("local-models-") + (dark ? "dark" : "light") + ".png");
    common::waitForTask(controller.cancel(slow));
    common::waitForTask(std::move(downloading));
  }
}

}  // namespace app
