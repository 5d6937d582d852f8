#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <vector>

#include <QDateTime>
#include <QString>

#include "common/coded_failure.h"
#include "common/json.h"

namespace app {

enum class ModelRootMigrationPhase { requested, copying, verified, promoted, committed, cleanupPending, done, failed };
enum class ModelResourceCategory { ocr, search, translation, engine, other };

struct ModelFileFingerprint {
  QString relativePath;
  qint64 bytes = 0;
  QString sha256;
};

struct ModelRootMigrationSourceEntry {
  QString stableId;
  ModelResourceCategory category = ModelResourceCategory::other;
  QString sourcePath;
  QString destinationRelativePath;
  std::vector<ModelFileFingerprint> fingerprints;
};

struct ModelResourceRecord {
  QString stableId;
  ModelResourceCategory category = ModelResourceCategory::other;
  QString path;
  QString relativePath;
  bool includedInMigration = true;
  std::optional<QString> reason;
};

class ModelRootMigrationFormatError : public common::CodedFailure {
 public:
  explicit ModelRootMigrationFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_ROOT_MIGRATION_FORMAT"), text) {}
};

// The durable record of one move of the models root ("transaction.json").
struct ModelRootMigrationJournal {
  QString transactionId;
  QString source;
  QString target;
  QString staging;
  ModelRootMigrationPhase phase = ModelRootMigrationPhase::requested;
  std::vector<ModelRootMigrationSourceEntry> sourceEntries;
  std::vector<ModelResourceRecord> resourceInventory;
  QDateTime createdAt;
  QDateTime updatedAt;
  std::optional<QString> fingerprintManifestPath;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  qint64 copiedBytes = 0;
  qint64 totalBytes = 0;

  // What copyWith may replace; a field left empty keeps the old value.
  struct Change {
    std::optional<ModelRootMigrationPhase> phase;
    std::optional<std::vector<ModelRootMigrationSourceEntry>> sourceEntries;
    std::optional<QString> fingerprintManifestPath;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<qint64> copiedBytes;
    std::optional<qint64> totalBytes;
    bool clearError = false;  // removes both error fields; an error given with it is ignored
  };

  // copiedBytes / totalBytes clamped to 0..1; none while totalBytes is 0.
  std::optional<double> progress() const;
  // A new record with updatedAt set to now.
  ModelRootMigrationJournal copyWith(Change change) const;

  // Compact UTF-8 JSON, keys in the file's order.
  QByteArray toJson() const;
  // Strict about the frame, lenient about the inventory; throws ModelRootMigrationFormatError.
  static ModelRootMigrationJournal fromJson(const QByteArray& text);
};

// "<UTC microseconds>-<uuid v4>".
QString newTransactionId();
// "2025-03-01T08:15:30.123Z" (microsecond digits only when present).
QString migrationTimeText(const QDateTime& time);
QString phaseName(ModelRootMigrationPhase phase);
QString categoryName(ModelResourceCategory category);
common::Json fingerprintEntriesJson(const std::vector<ModelRootMigrationSourceEntry>& entries);

// Called with a named point at each durable step of a move; tests end the process there to
// prove every point recoverable. Empty in production.
using ModelRootMigrationFaultHook = std::function<void(std::string_view point)>;

enum class ModelRootMigrationFailure {
  invalidNesting,
  sourceNotDirectory,
  targetNotDirectory,
  targetNotEmpty,
  sourceIsLink,
  targetIsLink,
  unsafeRoot,
  sourceChanged,
  destinationConflict,
  verificationFailed,
  copyFailed,
  configurationWriteFailed,
  journalWriteFailed,
  diskSpaceInsufficient,
  journalCorrupt
};

QString failureName(ModelRootMigrationFailure failure);

// "ModelRootMigrationException(ModelRootMigrationFailure.<name>[, <path>])"; the cause is kept apart.
class ModelRootMigrationException : public common::CodedFailure {
 public:
  ModelRootMigrationException(ModelRootMigrationFailure failure, std::optional<QString> path = std::nullopt,
                              std::exception_ptr cause = nullptr);
  ModelRootMigrationFailure failure() const { return failure_; }
  const std::optional<QString>& path() const { return path_; }
  std::exception_ptr cause() const { return cause_; }

 private:
  ModelRootMigrationFailure failure_;
  std::optional<QString> path_;
  std::exception_ptr cause_;
};

// The exclusive flock on "transaction.lock" held while the start-up runs a move.
class ModelRootMigrationLock {
 public:
  explicit ModelRootMigrationLock(int fd) : fd_(fd) {}
  ~ModelRootMigrationLock();
  ModelRootMigrationLock(const ModelRootMigrationLock&) = delete;
  ModelRootMigrationLock& operator=(const ModelRootMigrationLock&) = delete;
  // Unlocks and closes; the file is closed even when unlocking fails, which then throws
  // std::system_error. Idempotent.
  void release();

 private:
  int fd_;
};

// The journal folder ("Tolvane/model-migration" under the application-support folder).
class ModelRootMigrationJournalStore {
 public:
  explicit ModelRootMigrationJournalStore(QString folder) : folder_(std::move(folder)) {}
  static ModelRootMigrationJournalStore open(const QString& applicationSupportDirectory);

  const QString& folder() const { return folder_; }
  QString journalFile() const;
  QString tempFile() const;
  QString backupFile() const;
  QString lockFile() const;
  // "fingerprints/<transaction id, [^A-Za-z0-9._-] as _>.json".
  QString fingerprintFile(const QString& transactionId) const;
  void setFaultHook(ModelRootMigrationFaultHook hook) { faultHook_ = std::move(hook); }

  // Creates the folder. Throws std::runtime_error when it cannot be made.
  void ensureReady() const;
  // The journal, falling back to a readable backup (copied to a missing "transaction.json"); none
  // when neither exists. Throws ModelRootMigrationException journalCorrupt when neither decodes.
  std::optional<ModelRootMigrationJournal> load() const;
  // Through ".tmp" and ".bak" so that one complete journal is always on disk. Throws
  // ModelRootMigrationException journalWriteFailed (ensureReady's error passes unchanged).
  void save(const ModelRootMigrationJournal& journal) const;
  // The fingerprints of this transaction for diagnosis, in the same replacement order.
  void saveFingerprintManifest(const ModelRootMigrationJournal& journal) const;
  // Fails at once with std::system_error when another holder has the lock.
  std::unique_ptr<ModelRootMigrationLock> acquireLock() const;

 private:
  void replaceFile(const QString& path, const QByteArray& bytes) const;

  QString folder_;
  ModelRootMigrationFaultHook faultHook_;
};

}  // namespace app
