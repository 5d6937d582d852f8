#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QDateTime>
#include <QString>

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

class ModelRootMigrationFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

  // copiedBytes / totalBytes clamped to 0..1; none while totalBytes is 0.
  std::optional<double> progress() const;

  // Strict about the frame, lenient about the inventory; throws ModelRootMigrationFormatError.
  static ModelRootMigrationJournal fromJson(const QByteArray& text);
};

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
class ModelRootMigrationException : public std::runtime_error {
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

// The journal folder ("Tolvane/model-migration" under the application-support folder). Reading
// only: the move that writes it comes with the migration manager.
class ModelRootMigrationJournalStore {
 public:
  explicit ModelRootMigrationJournalStore(QString folder) : folder_(std::move(folder)) {}
  static ModelRootMigrationJournalStore open(const QString& applicationSupportDirectory);

  const QString& folder() const { return folder_; }
  QString journalFile() const;
  QString backupFile() const;

  // Creates the folder. Throws std::runtime_error when it cannot be made.
  void ensureReady() const;
  // The journal, falling back to a readable backup (copied to a missing "transaction.json"); none
  // when neither exists. Throws ModelRootMigrationException journalCorrupt when neither decodes.
  std::optional<ModelRootMigrationJournal> load() const;

 private:
  QString folder_;
};

}  // namespace app
