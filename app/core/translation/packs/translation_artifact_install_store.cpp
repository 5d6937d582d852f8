#include "app/core/translation/packs/translation_artifact_install_store.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/safe_file_name.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/translation/packs/translation_pack_folder.h"

namespace app {

namespace {

using Snapshot = TranslationArtifactInstallSnapshot;
using State = TranslationArtifactInstallState;

Snapshot notInstalled(std::optional<QString> code = std::nullopt) { return {State::notInstalled, std::nullopt, std::move(code)}; }
Snapshot corrupted(std::optional<QString> version, QString code) { return {State::corrupted, std::move(version), std::move(code)}; }

// Made outside the coroutines: GCC 12 destroys the captures of a lambda temporary inside a
// co_await expression twice.
QFuture<TranslationPackFolderReading> startReading(const QString& folder, const TranslationArtifactMetadata& artifact,
                                                   const QString& modelId) {
  return QtConcurrent::run([folder, artifact, modelId] { return readTranslationPackFolder(folder, artifact, modelId); });
}

// What ends an inspection before the pack's own checks: no current pack, or one that could not be read.
std::optional<Snapshot> unreadable(const TranslationPackFolderReading& pack) {
  if (!pack.hasCurrent) return notInstalled();
  if (pack.errorKind) return corrupted(std::nullopt, *pack.errorKind);
  return std::nullopt;
}

bool isNonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

std::optional<QString> TranslationPackFailureMemory::codeFor(const QString& key) const {
  const auto found = codes_.find(key);
  if (found == codes_.end()) return std::nullopt;
  return found->second;
}

TranslationArtifactInstallStore::TranslationArtifactInstallStore(QString modelsRoot, ModelFileVerifier& verifier,
                                                                 std::shared_ptr<TranslationPackFailureMemory> failures)
    : modelsRoot_(std::move(modelsRoot)), verifier_(verifier), failures_(std::move(failures)) {}

QString TranslationArtifactInstallStore::directoryFor(const QString& modelId) const {
  return QDir(modelsRoot_).filePath(QStringLiteral("translation_artifacts/") + safeFileNamePart(modelId));
}

QString TranslationArtifactInstallStore::failureKey(const QString& modelId, const QString& version) const {
  return QDir::cleanPath(QDir(modelsRoot_).absolutePath()).toLower() + QLatin1Char('|') + modelId + QLatin1Char('|') +
         version;
}

QCoro::Task<Snapshot> TranslationArtifactInstallStore::inspectFast(std::optional<TranslationArtifactMetadata> artifact,
                                                                   QString modelId) {
  if (!artifact || !artifact->isDownloadable()) co_return notInstalled(QStringLiteral("artifactNotReleased"));
  const QString folder = directoryFor(modelId);
  QFuture<TranslationPackFolderReading> reading = startReading(folder, *artifact, modelId);
  const TranslationPackFolderReading pack = co_await reading;
  if (const std::optional<Snapshot> unread = unreadable(pack)) co_return *unread;

  const auto fastFailure = [&](const QString& code) {
    if (isNonEmpty(pack.version)) failures_->remember(failureKey(modelId, *pack.version), code);
    return corrupted(pack.version, code);
  };
  if (!pack.metadataMatches) co_return fastFailure(QStringLiteral("installMetadataMismatch"));
  if (const std::optional<QString> remembered = failures_->codeFor(failureKey(modelId, *pack.version)))
    co_return corrupted(pack.version, *remembered);
  if (pack.artifactFileSize != artifact->bytes) co_return fastFailure(QStringLiteral("artifactBytesMismatch"));
  if (!pack.runtimeFilesComplete) co_return fastFailure(QStringLiteral("translationRuntimeFilesMissing"));
  co_return Snapshot{State::installed, pack.version, std::nullopt};
}

QCoro::Task<Snapshot> TranslationArtifactInstallStore::inspect(std::optional<TranslationArtifactMetadata> artifact,
                                                               std::optional<QString> expectedVersion, QString modelId) {
  if (!artifact || !artifact->isDownloadable()) co_return notInstalled(QStringLiteral("artifactNotReleased"));
  const QString folder = directoryFor(modelId);
  QFuture<TranslationPackFolderReading> reading = startReading(folder, *artifact, modelId);
  const TranslationPackFolderReading pack = co_await reading;
  if (const std::optional<Snapshot> unread = unreadable(pack)) co_return *unread;
  if (!pack.metadataMatches || (expectedVersion && *expectedVersion != *pack.version))
    co_return corrupted(pack.version, QStringLiteral("installMetadataMismatch"));

  const QString key = failureKey(modelId, *pack.version);
  const auto failure = [&](const QString& code) {
    failures_->remember(key, code);
    return corrupted(pack.version, code);
  };
  if (pack.artifactFileSize != artifact->bytes) co_return failure(QStringLiteral("artifactBytesMismatch"));
  const QString file = QDir(pack.versionFolder).filePath(QStringLiteral("model.gguf"));
  if (!co_await verifier_.verifyModelFile(file, artifact->sha256, artifact->bytes))
    co_return failure(QStringLiteral("artifactSha256Mismatch"));
  if (!pack.runtimeFilesComplete) co_return failure(QStringLiteral("translationRuntimeFilesMissing"));
  failures_->forget(key);
  co_return Snapshot{State::installed, pack.version, std::nullopt};
}

QCoro::Task<std::optional<QString>> TranslationArtifactInstallStore::installedDirectory(
    std::optional<TranslationArtifactMetadata> artifact, std::optional<QString> expectedVersion, QString modelId) {
  const Snapshot snapshot = co_await inspect(std::move(artifact), std::move(expectedVersion), modelId);
  if (snapshot.state != State::installed || !snapshot.version) co_return std::nullopt;
  co_return QDir(directoryFor(modelId)).filePath(*snapshot.version);
}

}  // namespace app
