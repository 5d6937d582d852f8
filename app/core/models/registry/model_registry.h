#pragma once

#include <map>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class ModelFileVerifier;

// What registries of one engine share: the recorded check failures and the running legacy
// migrations, keyed by root and model.
struct ModelRegistryCaches {
  std::map<QString, QString> failures;  // "root|id|version" -> message
  std::map<QString, Completion<std::optional<QString>>> legacyMigrations;
};

// Maps manifests onto a models root: which version is installed and whether its files check
// out. Reads only; installs and removals belong to the download manager. Missing or broken
// installations come back as snapshots, never as errors.
class ModelRegistry {
 public:
  // The caches and the verifier are the engine's, shared by all its registries.
  ModelRegistry(QString root, ModelRegistryCaches& caches, ModelFileVerifier& verifier);

  const QString& root() const { return root_; }
  ModelFileVerifier& verifier() const { return verifier_; }
  // The model's folder (not created). The SMaLL-100 engine keeps the folder of its earlier id
  // while no folder of the current id exists.
  QString modelDir(const QString& modelId) const;

  // Existence, size and SHA-256 of every file.
  QCoro::Task<ModelInstallSnapshot> inspect(LocalModelManifest manifest);
  // Existence and size only; a failure recorded for the same version is answered from memory.
  QCoro::Task<ModelInstallSnapshot> inspectFast(LocalModelManifest manifest);
  QCoro::Task<std::optional<QString>> installedDir(LocalModelManifest manifest);
  QCoro::Task<std::optional<FastInstalledModel>> installedFast(LocalModelManifest manifest);

 private:
  struct PointerState {
    std::optional<ModelInstallSnapshot> finished;  // set when the inspection already has its answer
    QString version;
  };
  // Pointer recovery, legacy migration and the pointer's version, shared by both checks.
  QCoro::Task<PointerState> readPointer(const LocalModelManifest& manifest);
  QCoro::Task<std::optional<QString>> migrateLegacyId(const LocalModelManifest& manifest);
  QCoro::Task<std::optional<QString>> runLegacyMigration(LocalModelManifest manifest);
  ModelInstallSnapshot recordFailure(const QString& modelId, const QString& version, const QString& message);
  QString failureKey(const QString& modelId, const QString& version) const;

  QString root_;
  ModelRegistryCaches& caches_;
  ModelFileVerifier& verifier_;
};

}  // namespace app
