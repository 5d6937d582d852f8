#include <QDir>
#include <QFileInfo>

#include "app/core/models/roots/model_root_migration_manager.h"
#include "app/core/models/roots/model_root_path_rules.h"

namespace app {

namespace {

using Failure = ModelRootMigrationFailure;

[[noreturn]] void refuse(Failure failure, std::optional<QString> path = std::nullopt) {
  throw ModelRootMigrationException(failure, std::move(path));
}

// Drive letters and shares name nothing on Linux; taken relative they would land inside the
// current folder, so they are refused as unsafe roots.
void refuseWindowsForm(const QString& path) {
  if (isDrivePath(path) || isUncPath(path)) refuse(Failure::unsafeRoot, path);
}

bool overlaps(const QString& a, const QString& b) { return a == b || isNestedPath(a, b) || isNestedPath(b, a); }

bool ownsTarget(const ModelRootMigrationJournal& journal) {
  switch (journal.phase) {
    case ModelRootMigrationPhase::promoted:
    case ModelRootMigrationPhase::committed:
    case ModelRootMigrationPhase::cleanupPending:
    case ModelRootMigrationPhase::done: return true;
    default: return hasOwnedMarker(journal.target, journal.transactionId);
  }
}

}  // namespace

void validateModelRootMigrationJournal(const ModelRootMigrationJournal& journal) {
  refuseWindowsForm(journal.source);
  refuseWindowsForm(journal.target);
  for (const auto& entry : journal.sourceEntries) refuseWindowsForm(entry.sourcePath);

  const QString source = canonicalPath(journal.source, Failure::sourceIsLink);
  const QString target = canonicalPath(journal.target, Failure::targetIsLink);
  if (source == target) refuse(Failure::invalidNesting);
  if (isFileSystemRoot(source) || isFileSystemRoot(target)) refuse(Failure::unsafeRoot);
  if (isNestedPath(source, target) || isNestedPath(target, source)) refuse(Failure::invalidNesting);

  const QFileInfo staging(normalisedAbsolutePath(journal.staging));
  const QFileInfo targetInfo(normalisedAbsolutePath(journal.target));
  if (staging.path() != targetInfo.path() ||
      !staging.fileName().startsWith(targetInfo.fileName() + QStringLiteral(".tolvane-staging-")))
    refuse(Failure::destinationConflict, journal.staging);
  const QString stagingPath = canonicalPath(journal.staging, Failure::destinationConflict);
  if (isFileSystemRoot(stagingPath) || overlaps(stagingPath, source) || overlaps(stagingPath, target))
    refuse(Failure::destinationConflict, journal.staging);

  const auto sourceKind = migrationItemKind(journal.source);
  if (sourceKind == MigrationItemKind::link) refuse(Failure::sourceIsLink, journal.source);
  if (sourceKind && sourceKind != MigrationItemKind::folder) refuse(Failure::sourceNotDirectory, journal.source);
  const auto targetKind = migrationItemKind(journal.target);
  if (targetKind == MigrationItemKind::link) refuse(Failure::targetIsLink, journal.target);
  if (targetKind && targetKind != MigrationItemKind::folder) refuse(Failure::targetNotDirectory, journal.target);
  if (targetKind && !ownsTarget(journal) && hasEntries(journal.target)) refuse(Failure::targetNotEmpty, journal.target);

  std::vector<QString> entryPaths;
  for (const auto& entry : journal.sourceEntries) {
    const QString path = canonicalPath(entry.sourcePath, Failure::sourceIsLink);
    if (overlaps(path, target) || overlaps(path, stagingPath)) refuse(Failure::invalidNesting, entry.sourcePath);
    const auto kind = migrationItemKind(entry.sourcePath);
    if (kind == MigrationItemKind::link) refuse(Failure::sourceIsLink, entry.sourcePath);
    if (kind && kind != MigrationItemKind::folder) refuse(Failure::sourceNotDirectory, entry.sourcePath);
    if (isFileSystemRoot(path)) refuse(Failure::unsafeRoot, entry.sourcePath);
    const QString destination = QDir::cleanPath(entry.destinationRelativePath.trimmed());
    if (QDir::isAbsolutePath(destination) || destination == QLatin1String("..") ||
        destination.startsWith(QLatin1String("../")))
      refuse(Failure::invalidNesting, entry.destinationRelativePath);
    entryPaths.push_back(path);
  }
  for (std::size_t i = 0; i < entryPaths.size(); ++i)
    for (std::size_t j = i + 1; j < entryPaths.size(); ++j)
      if (overlaps(entryPaths[i], entryPaths[j])) refuse(Failure::invalidNesting, journal.sourceEntries[j].sourcePath);
}

QCoro::Task<void> ModelRootMigrationManager::validateJournal(ModelRootMigrationJournal journal) {
  validateModelRootMigrationJournal(journal);
  co_return;
}

QCoro::Task<void> ModelRootMigrationManager::validatePaths(QString currentRoot, QString chosen) {
  const QString micros = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
  ModelRootMigrationJournal journal;
  journal.transactionId = QStringLiteral("validation-") + micros;
  journal.source = normalisedAbsolutePath(currentRoot);
  journal.target = normalisedAbsolutePath(chosen);
  journal.staging = journal.target + QStringLiteral(".tolvane-staging-") + micros;
  journal.createdAt = journal.updatedAt = QDateTime::currentDateTimeUtc();
  // The rules read the file system only: no store or configuration is involved.
  validateModelRootMigrationJournal(journal);
  co_return;
}

}  // namespace app
