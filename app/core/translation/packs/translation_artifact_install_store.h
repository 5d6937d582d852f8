#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/translation/catalog/translation_artifact_metadata.h"

namespace app {

class ModelFileVerifier;

enum class TranslationArtifactInstallState { notInstalled, installed, corrupted };

struct TranslationArtifactInstallSnapshot {
  TranslationArtifactInstallState state = TranslationArtifactInstallState::notInstalled;
  std::optional<QString> version;
  std::optional<QString> failureCode;
  bool operator==(const TranslationArtifactInstallSnapshot&) const = default;
};

// Which pack versions failed verification: models root, model id and version to the failure code.
// Never written to disk. One per engine, shared by every store the engine makes.
class TranslationPackFailureMemory {
 public:
  std::optional<QString> codeFor(const QString& key) const;
  void remember(const QString& key, const QString& code) { codes_[key] = code; }
  void forget(const QString& key) { codes_.erase(key); }

 private:
  std::map<QString, QString> codes_;
};

// Inspects translation packs installed under "translation_artifacts" of the models root against
// their artifact's metadata. Never throws: every problem is a snapshot with a failure code.
class TranslationArtifactInstallStore {
 public:
  TranslationArtifactInstallStore(QString modelsRoot, ModelFileVerifier& verifier,
                                  std::shared_ptr<TranslationPackFailureMemory> failures);

  // "translation_artifacts/<id with every character outside A-Z a-z 0-9 . _ - as _>".
  QString directoryFor(const QString& modelId) const;

  // Trusts remembered failures and does not hash the artifact file.
  QCoro::Task<TranslationArtifactInstallSnapshot> inspectFast(std::optional<TranslationArtifactMetadata> artifact,
                                                              QString modelId);
  // The full check, the artifact's SHA-256 included.
  QCoro::Task<TranslationArtifactInstallSnapshot> inspect(std::optional<TranslationArtifactMetadata> artifact,
                                                          std::optional<QString> expectedVersion, QString modelId);
  // The version folder when inspect() reports the pack installed.
  QCoro::Task<std::optional<QString>> installedDirectory(std::optional<TranslationArtifactMetadata> artifact,
                                                         std::optional<QString> expectedVersion, QString modelId);

 private:
  QString failureKey(const QString& modelId, const QString& version) const;

  QString modelsRoot_;
  ModelFileVerifier& verifier_;
  std::shared_ptr<TranslationPackFailureMemory> failures_;
};

}  // namespace app
