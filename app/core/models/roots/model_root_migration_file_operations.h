#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/models/roots/model_root_migration_journal.h"

namespace app {

class ModelFileVerifier;

inline constexpr auto kOwnedMarkerName = ".tolvane-model-root-migration.json";
inline constexpr auto kCopyingSuffix = ".tolvane-copying";
inline constexpr auto kSetAsideInfix = ".tolvane-empty-";
inline constexpr qint64 kDiskSafetyMargin = 64LL * 1024 * 1024;

// Bytes available to this user on the volume that holds path (or would, once created); none when
// the query fails.
std::optional<qint64> defaultFreeSpace(const QString& path);

// Whether folder carries the marker of this transaction.
bool hasOwnedMarker(const QString& folder, const QString& transactionId);
// Creates the folder and writes the marker, flushed.
void writeOwnedMarker(const QString& folder, const ModelRootMigrationJournal& journal);
// Deletes the marker only when it is this transaction's.
void removeOwnedMarker(const QString& folder, const QString& transactionId);
// At least one item, links not followed.
bool hasEntries(const QString& folder);
// Deletes every empty folder below and then folder itself, deepest first.
void pruneEmptyDirectories(const QString& folder);
// Bytes of the regular files already in a staging folder (marker left out); 0 when it is missing.
qint64 stagedBytes(const QString& staging);
// The item's type without following links; none when nothing is there.
enum class MigrationItemKind { file, folder, link, other };
std::optional<MigrationItemKind> migrationItemKind(const QString& path);
bool sameFingerprints(const std::vector<ModelFileFingerprint>& a, const std::vector<ModelFileFingerprint>& b);
// The destination of an entry inside a root: the root itself for "" or ".".
QString entryDestination(const QString& root, const ModelRootMigrationSourceEntry& entry);

// The file-system steps of a move. Every step may be repeated after a crash: equal files are
// skipped, partial copies carry ".tolvane-copying", and only folders with this transaction's
// marker are ever deleted or replaced. Every digest goes through the verifier, off the event loop.
class ModelRootMigrationFileOperations {
 public:
  explicit ModelRootMigrationFileOperations(ModelFileVerifier& verifier, ModelRootMigrationFaultHook faultHook = {})
      : verifier_(verifier), faultHook_(std::move(faultHook)) {}

  // Every regular file below folder (markers, locks and partial copies left out), sorted by
  // relative path. Throws sourceIsLink for a link, verificationFailed for an unreadable file.
  QCoro::Task<std::vector<ModelFileFingerprint>> fingerprintDirectory(QString folder);
  QCoro::Task<bool> filesEqual(QString a, QString b);

  // Deletes the staging folder when it is this transaction's; destinationConflict when it is not.
  QCoro::Task<void> resetOwnedStaging(ModelRootMigrationJournal journal);
  QCoro::Task<void> copySources(ModelRootMigrationJournal journal);
  QCoro::Task<void> copyDirectoryContents(QString source, QString destination);

  QCoro::Task<bool> verifySources(ModelRootMigrationJournal journal);
  QCoro::Task<bool> verifyStaging(ModelRootMigrationJournal journal);
  QCoro::Task<bool> verifyTarget(ModelRootMigrationJournal journal);

  // Moves the staging folder into place, setting an existing (empty or owned) target aside.
  QCoro::Task<void> promote(ModelRootMigrationJournal journal);
  // Deletes the set-aside folder that a promotion stopped after its rename left behind.
  void removeSetAside(const ModelRootMigrationJournal& journal);
  // Deletes the recorded files of every source once they all still match; sourceChanged otherwise.
  QCoro::Task<void> cleanupSources(ModelRootMigrationJournal journal);

 private:
  QCoro::Task<void> copyOneFile(QString source, QString destination);
  QCoro::Task<bool> matchesFingerprints(QString folder, ModelRootMigrationJournal journal);
  void point(std::string_view name) const {
    if (faultHook_) faultHook_(name);
  }

  ModelFileVerifier& verifier_;
  ModelRootMigrationFaultHook faultHook_;
};

}  // namespace app
