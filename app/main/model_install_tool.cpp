// tolvane_model_install: installs a built-in model (or one of the extra manifests the program takes)
// from a local folder into the models root the program uses, through the program's own install
// (sizes and SHA-256 from the manifest).
//   tolvane_model_install MODEL_ID FOLDER
// FOLDER holds the model's files under their relative paths (det.onnx, rec.onnx ...). A model that
// is already installed and intact is left alone. Exit status 0 on success, 1 on a failed install,
// 2 on bad arguments.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/models/roots/models_root.h"
#include "app/main/program_model_manifests.h"
#include "common/wait_for_task.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/preferences/preference_store.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const app::ModelManifestRegistry manifests = app::programModelManifests();
  app::loadExtraModels(manifests);
  const QStringList args = application.arguments().mid(1);
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tolvane_model_install MODEL_ID FOLDER\n");
    return 2;
  }
  std::optional<app::LocalModelManifest> manifest = manifests.manifestFor(args[0]);
  if (!manifest) {
    std::fprintf(stderr, "unknown model: %s\n", qPrintable(args[0]));
    return 2;
  }
  const QDir source(args[1]);
  // The same files and digests, read from the folder instead of the network.
  for (auto& artifact : manifest->artifacts) {
    artifact.url = QUrl::fromLocalFile(QFileInfo(source.filePath(artifact.relativePath)).absoluteFilePath()).toString();
    artifact.mirrors.clear();
  }

  const QString support = platform::PathProvider().applicationSupportDirectory();
  const platform::PreferenceStore preferences(support + QLatin1Char('/') + platform::PreferenceStore::fileName());
  const QString root = QFileInfo(app::resolveModelsRoot(preferences, support)).absoluteFilePath();
  app::ModelFileVerifier verifier;
  app::ModelRegistryCaches caches;
  const app::ModelRegistry registry(root, caches, verifier);
  app::ModelInstallTables tables;
  const std::map<QString, QString> noAlternates;  // never the network
  app::ModelDownloadManager::Options options;
  options.alternates = &noAlternates;
  app::ModelDownloadManager manager(tables, verifier, options);
  try {
    const QString installed =
        common::waitForTask(manager.install(std::nullopt, *manifest, registry.modelDir(manifest->id)));
    std::printf("%s\n", qPrintable(installed));
    return 0;
  } catch (const app::ModelDownloadFailure& failure) {
    std::fprintf(stderr, "%s: %s (%s)\n", qPrintable(manifest->id), qPrintable(failure.message()),
                 qPrintable(failure.code()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(manifest->id), error.what());
  }
  return 1;
}
