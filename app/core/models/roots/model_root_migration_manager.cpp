#include "app/core/models/roots/model_root_migration_manager.h"

#include <array>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "app/core/models/roots/model_root_path_rules.h"
#include "platform/plugins/preferences/preference_store.h"
#include "common/exception_text.h"

namespace app {

Q_LOGGING_CATEGORY(lcModels, "tolvane.models")

namespace {

using Failure = ModelRootMigrationFailure;
using Phase = ModelRootMigrationPhase;

bool countsAsCommitted(Phase phase) {
  return phase == Phase::committed || phase == Phase::cleanupPending || phase == Phase::done;
}

QString errorCodeOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ModelRootMigrationException& e) {
    return failureName(e.failure());
  } catch (...) {
    return QStringLiteral("migrationFailed");
  }
}

ModelRootMigrationResult resultOf(const ModelRootMigrationJournal& journal, ModelRootMigrationStatus status,
                                  const QString& directory) {
  return {directory, {status, journal.progress(), journal.errorMessage}};
}

struct Candidate {
  const char* stableId;
  const char* folder;
  ModelResourceCategory category;
  const char* destination;
};

constexpr std::array<Candidate, 8> kCandidates = {{
    {"legacy-tolvane-models", "Tolvane/models", ModelResourceCategory::other, "."},
    {"legacy-quorvel-models", "Quorvel/models", ModelResourceCategory::other, "."},
    {"semantic/multilingual-e5-small", "Quorvel/semantic_multilingual-e5-small", ModelResourceCategory::search,
     "semantic_multilingual-e5-small"},
    {"legacy-tolvane-semantic-engine", "Tolvane/semantic_multilingual-e5-small", ModelResourceCategory::search,
     "semantic_multilingual-e5-small"},
    {"legacy-tolvane-engines", "Tolvane/engines", ModelResourceCategory::engine, "engines"},
    {"legacy-quorvel-engines", "Quorvel/engines", ModelResourceCategory::engine, "engines"},
    {"legacy-tolvane-translation-artifacts", "Tolvane/translation_artifacts", ModelResourceCategory::translation,
     "translation_artifacts"},
    {"legacy-quorvel-translation-artifacts", "Quorvel/translation_artifacts", ModelResourceCategory::translation,
     "translation_artifacts"},
}};

bool overlapsAny(const QString& path, const std::vector<ModelRootMigrationSourceEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
    return samePath(path, entry.sourcePath) || isNestedPath(path, entry.sourcePath) ||
           isNestedPath(entry.sourcePath, path);
  });
}

}  // namespace

ModelRootMigrationManager::ModelRootMigrationManager(ModelRootMigrationJournalStore store, ModelRootConfigStore& config,
                                                     ModelFileVerifier& verifier, FreeSpaceQuery freeSpace,
                                                     ModelRootMigrationFaultHook faultHook)
    : store_(std::move(store)),
      config_(config),
      files_(verifier, faultHook),
      freeSpace_(std::move(freeSpace)),
      faultHook_(std::move(faultHook)) {
  store_.setFaultHook(faultHook_);
}

void ModelRootMigrationManager::save(ModelRootMigrationJournal journal) {
  current_ = journal;
  store_.save(journal);
  point("journal.saved");
}

void ModelRootMigrationManager::saveIgnoringFailure(ModelRootMigrationJournal journal) {
  try {
    save(std::move(journal));
  } catch (const std::exception& e) {
    qCWarning(lcModels).noquote() << "model root migration journal not saved:" << e.what();
  }
}

QCoro::Task<ModelRootMigrationResult> ModelRootMigrationManager::execute(ModelRootMigrationJournal journal) {
  current_ = journal;
  committed_ = countsAsCommitted(journal.phase);
  std::exception_ptr error;
  try {
    auto result = co_await runSequence(std::move(journal));
    co_return result;
  } catch (...) {
    error = std::current_exception();
  }
  auto failed = co_await recordFailure(error);
  co_return failed;
}

QCoro::Task<ModelRootMigrationResult> ModelRootMigrationManager::runSequence(ModelRootMigrationJournal journal) {
  const Phase entered = journal.phase;
  co_await validateJournal(journal);
  if (entered == Phase::requested) save(journal);
  if (entered == Phase::done) co_return resultOf(journal, ModelRootMigrationStatus::completed, journal.target);
  if (entered == Phase::committed || entered == Phase::cleanupPending) {
    auto finished = co_await finishCommitted(journal);
    co_return finished;
  }

  bool promotedBefore = hasOwnedMarker(journal.target, journal.transactionId);
  if (promotedBefore) promotedBefore = co_await files_.verifyTarget(journal);
  if (promotedBefore) {
    // The promotion had finished before the process stopped, perhaps before its set-aside
    // folder (an empty or owned former target) was deleted.
    files_.removeSetAside(journal);
    auto promoted = journal.copyWith({.phase = Phase::promoted});
    saveIgnoringFailure(promoted);
    auto result = co_await commitAndCleanup(promoted);
    co_return result;
  }

  std::vector<ModelRootMigrationSourceEntry> entries = journal.sourceEntries;
  qint64 total = 0;
  for (auto& entry : entries) {
    entry.fingerprints = co_await files_.fingerprintDirectory(entry.sourcePath);
    for (const auto& fingerprint : entry.fingerprints) total += fingerprint.bytes;
  }
  journal = journal.copyWith({.phase = Phase::copying,
                              .sourceEntries = std::move(entries),
                              .fingerprintManifestPath = store_.fingerprintFile(journal.transactionId),
                              .copiedBytes = 0,
                              .totalBytes = total,
                              .clearError = true});
  current_ = journal;
  co_await validateDiskSpace(journal);
  store_.saveFingerprintManifest(journal);
  save(journal);

  co_await files_.resetOwnedStaging(journal);
  co_await files_.copySources(journal);
  journal = journal.copyWith({.copiedBytes = total});
  save(journal);

  const bool sourcesUnchanged = co_await files_.verifySources(journal);
  bool stagingComplete = sourcesUnchanged;
  if (stagingComplete) stagingComplete = co_await files_.verifyStaging(journal);
  if (!stagingComplete) throw ModelRootMigrationException(Failure::verificationFailed);
  journal = journal.copyWith({.phase = Phase::verified});
  save(journal);

  co_await files_.promote(journal);
  journal = journal.copyWith({.phase = Phase::promoted});
  save(journal);
  auto result = co_await commitAndCleanup(journal);
  co_return result;
}

QCoro::Task<ModelRootMigrationResult> ModelRootMigrationManager::commitAndCleanup(ModelRootMigrationJournal journal) {
  if (journal.phase != Phase::committed && journal.phase != Phase::cleanupPending) {
    try {
      co_await config_.writeActivePathChecked(journal.target);
    } catch (...) {
      throw ModelRootMigrationException(Failure::configurationWriteFailed, journal.target, std::current_exception());
    }
    point("commit.configWritten");
  }
  committed_ = true;
  journal = journal.copyWith({.phase = Phase::committed});
  save(journal);
  co_await config_.clearPendingPathChecked();
  point("commit.pendingCleared");
  co_await files_.cleanupSources(journal);
  removeOwnedMarker(journal.target, journal.transactionId);
  point("commit.markerRemoved");
  // A finished move keeps no error from an earlier, interrupted attempt.
  journal = journal.copyWith({.phase = Phase::done, .clearError = true});
  save(journal);
  co_return resultOf(journal, ModelRootMigrationStatus::completed, journal.target);
}

QCoro::Task<ModelRootMigrationResult> ModelRootMigrationManager::finishCommitted(ModelRootMigrationJournal journal) {
  const bool targetVerified = co_await files_.verifyTarget(journal);
  if (targetVerified) {
    auto result = co_await commitAndCleanup(journal);
    co_return result;
  }
  journal = journal.copyWith({.phase = Phase::cleanupPending,
                              .errorCode = QStringLiteral("targetVerificationFailed"),
                              .errorMessage = QStringLiteral("已提交的新模型根目录校验失败，保留新目录和旧目录。")});
  saveIgnoringFailure(journal);
  co_return resultOf(journal, ModelRootMigrationStatus::cleanupPending, journal.target);
}

QCoro::Task<ModelRootMigrationResult> ModelRootMigrationManager::recordFailure(std::exception_ptr error) {
  bool afterCommit = committed_;
  if (!afterCommit) afterCommit = co_await configPointsTo(current_.target);
  auto journal = current_.copyWith({.phase = afterCommit ? Phase::cleanupPending : Phase::failed,
                                    .errorCode = errorCodeOf(error),
                                    .errorMessage = common::exceptionText(error)});
  saveIgnoringFailure(journal);
  if (afterCommit) co_return resultOf(journal, ModelRootMigrationStatus::cleanupPending, journal.target);
  co_return resultOf(journal, ModelRootMigrationStatus::failed, journal.source);
}

QCoro::Task<bool> ModelRootMigrationManager::configPointsTo(QString target) {
  const std::optional<QString> active = co_await config_.readActivePath();
  if (!active || active->trimmed().isEmpty()) co_return false;
  const bool same = canonicalPath(active->trimmed()) == canonicalPath(target);
  co_return same;
}

QCoro::Task<void> ModelRootMigrationManager::validateDiskSpace(ModelRootMigrationJournal journal) {
  if (journal.totalBytes <= 0) co_return;
  const auto available = freeSpace_ ? freeSpace_(journal.target) : std::nullopt;
  if (!available) co_return;
  const qint64 existing = stagedBytes(journal.staging);
  const qint64 required = std::clamp(journal.totalBytes - existing, qint64{0}, journal.totalBytes) + kDiskSafetyMargin;
  if (*available < required)
    throw ModelRootMigrationException(
        Failure::diskSpaceInsufficient, journal.target,
        std::make_exception_ptr(std::logic_error(
            ("required=" + QString::number(required) + " available=" + QString::number(*available)).toStdString())));
}

ModelResourceCategory categoryFor(const QString& name) {
  const QString lower = name.toLower();
  const auto any = [&](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.contains(QLatin1String(w)); });
  };
  if (lower.startsWith(QLatin1String("ocr")) || any({"paddle"})) return ModelResourceCategory::ocr;
  if (any({"semantic", "search", "embed"})) return ModelResourceCategory::search;
  if (any({"translation", "opencc", "marian", "madlad"})) return ModelResourceCategory::translation;
  if (any({"engine", "runtime", "ctranslate", "onnxruntime"})) return ModelResourceCategory::engine;
  return ModelResourceCategory::other;
}

std::vector<ModelRootMigrationSourceEntry> migrationSourceEntries(const QString& activeRoot,
                                                                  const QString& applicationSupportDirectory) {
  const QString active = normalisedAbsolutePath(activeRoot);
  std::vector<ModelRootMigrationSourceEntry> entries{
      {QStringLiteral("active-model-root"), ModelResourceCategory::other, active, QStringLiteral("."), {}}};
  const QString base = applicationSupportDirectory.isEmpty() ? QDir::tempPath() : applicationSupportDirectory;
  for (const auto& candidate : kCandidates) {
    const QString path = normalisedAbsolutePath(QDir(base).filePath(QLatin1String(candidate.folder)));
    if (migrationItemKind(path) != MigrationItemKind::folder || overlapsAny(path, entries)) continue;
    entries.push_back({QLatin1String(candidate.stableId), candidate.category, path,
                       QLatin1String(candidate.destination), {}});
  }
  return entries;
}

ModelResourceInventory ModelResourceInventory::collect(const QString& hostProgramPath,
                                                       const std::vector<ModelRootMigrationSourceEntry>& entries) {
  ModelResourceInventory inventory;
  for (const auto& entry : entries) {
    const auto kind = migrationItemKind(entry.sourcePath);
    if (!kind) continue;
    if (kind == MigrationItemKind::link) throw ModelRootMigrationException(Failure::sourceIsLink, entry.sourcePath);
    if (kind != MigrationItemKind::folder)
      throw ModelRootMigrationException(Failure::sourceNotDirectory, entry.sourcePath);
    const auto children = QDir(entry.sourcePath)
                              .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                             QDir::Name);
    for (const QFileInfo& child : children) {
      if (child.isSymLink()) throw ModelRootMigrationException(Failure::sourceIsLink, child.filePath());
      inventory.records.push_back({child.fileName(), categoryFor(child.fileName()), child.filePath(),
                                   entry.destinationRelativePath + QLatin1Char('/') + child.fileName(), true,
                                   std::nullopt});
    }
  }
  if (!hostProgramPath.trimmed().isEmpty())
    inventory.records.push_back({QStringLiteral("native-runtime-builtin"), ModelResourceCategory::engine,
                                 hostProgramPath, QString(), false, QStringLiteral("executable-adjacent builtin runtime")});
  return inventory;
}

namespace {

ModelRootMigrationJournal newJournal(const QString& activeRoot, const QString& pending, const ModelsRootStartup& startup) {
  ModelRootMigrationJournal journal;
  journal.sourceEntries = migrationSourceEntries(activeRoot, startup.applicationSupportDirectory);
  journal.resourceInventory = ModelResourceInventory::collect(startup.hostProgramPath, journal.sourceEntries).records;
  journal.transactionId = newTransactionId();
  journal.source = normalisedAbsolutePath(activeRoot);
  journal.target = normalisedAbsolutePath(pending);
  journal.staging = journal.target + QStringLiteral(".tolvane-staging-") + newTransactionId();
  journal.phase = Phase::requested;
  journal.createdAt = journal.updatedAt = QDateTime::currentDateTimeUtc();
  return journal;
}

void logDeferred(const QString& message) {
  qCWarning(lcModels).noquote() << QStringLiteral("model root migration deferred: ") + message;
}

}  // namespace

QCoro::Task<QString> prepareModelsRoot(ModelsRootStartup startup) {
  if (auto environment = modelRootEnvironmentOverride()) co_return *environment;
  PrefsModelRootConfigStore config(startup.preferences);
  const std::optional<QString> configured = co_await config.readActivePath();
  const QString active = configured.value_or(QString()).trimmed();
  const QString pending = config.readPendingPath().value_or(QString()).trimmed();
  const QString activeRoot = active.isEmpty() ? defaultModelsRoot(startup.applicationSupportDirectory) : active;

  auto store = ModelRootMigrationJournalStore::open(startup.applicationSupportDirectory);
  store.ensureReady();
  const auto lock = store.acquireLock();
  QString root = activeRoot;
  std::exception_ptr error;
  try {
    const auto journal = store.load();
    std::optional<ModelRootMigrationJournal> run;
    if (!pending.isEmpty()) {
      if (journal && samePath(journal->target, pending) && journal->phase != Phase::done) run = journal;
      else run = newJournal(activeRoot, pending, startup);
    } else if (journal && samePath(journal->target, activeRoot) &&
               (journal->phase == Phase::committed || journal->phase == Phase::cleanupPending)) {
      run = journal;
    }
    if (run) {
      ModelRootMigrationManager manager(store, config, startup.verifier, startup.freeSpace, startup.faultHook);
      const auto result = co_await manager.execute(*run);
      if (result.status.status == ModelRootMigrationStatus::failed) logDeferred(result.status.message.value_or(QString()));
      root = result.directory;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logDeferred(common::exceptionText(error));
    root = activeRoot;
  }
  try {
    lock->release();
  } catch (const std::exception& e) {
    qCWarning(lcModels).noquote() << "model root migration lock not released:" << e.what();
  }
  co_return root;
}

}  // namespace app
