#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/models/roots/model_root_migration_file_operations.h"
#include "app/core/models/roots/model_root_migration_journal.h"
#include "app/core/models/roots/models_root.h"

namespace platform {
class PreferenceStore;
}

namespace app {

class ModelFileVerifier;

using FreeSpaceQuery = std::function<std::optional<qint64>(const QString& path)>;

struct ModelRootMigrationResult {
  QString directory;  // the models root to use from now on
  ModelRootMigrationStatusSnapshot status;
};

// Runs one journaled move of the models root from its recorded phase to done, failed or
// cleanupPending. Until the commit the old root stays in use; only after it are old copies deleted.
class ModelRootMigrationManager {
 public:
  ModelRootMigrationManager(ModelRootMigrationJournalStore store, ModelRootConfigStore& config,
                            ModelFileVerifier& verifier, FreeSpaceQuery freeSpace = defaultFreeSpace,
                            ModelRootMigrationFaultHook faultHook = {});

  // Step errors become results; only an error while reading where the configuration points
  // reaches the caller.
  QCoro::Task<ModelRootMigrationResult> execute(ModelRootMigrationJournal journal);
  // The path rules of a move; throws ModelRootMigrationException or a platform error.
  QCoro::Task<void> validateJournal(ModelRootMigrationJournal journal);
  // The dry run of the settings page: validates a move from currentRoot to chosen, writing nothing.
  static QCoro::Task<void> validatePaths(QString currentRoot, QString chosen);
  // diskSpaceInsufficient when the target's volume cannot take the rest of the copy plus 64 MiB.
  QCoro::Task<void> validateDiskSpace(ModelRootMigrationJournal journal);

 private:
  QCoro::Task<ModelRootMigrationResult> runSequence(ModelRootMigrationJournal journal);
  QCoro::Task<ModelRootMigrationResult> commitAndCleanup(ModelRootMigrationJournal journal);
  QCoro::Task<ModelRootMigrationResult> finishCommitted(ModelRootMigrationJournal journal);
  QCoro::Task<ModelRootMigrationResult> recordFailure(std::exception_ptr error);
  QCoro::Task<bool> configPointsTo(QString target);
  void save(ModelRootMigrationJournal journal);
  void saveIgnoringFailure(ModelRootMigrationJournal journal);
  void point(std::string_view name) const {
    if (faultHook_) faultHook_(name);
  }

  ModelRootMigrationJournalStore store_;
  ModelRootConfigStore& config_;
  ModelRootMigrationFileOperations files_;
  FreeSpaceQuery freeSpace_;
  ModelRootMigrationFaultHook faultHook_;
  ModelRootMigrationJournal current_;  // the most recent record of this run
  bool committed_ = false;
};

// The validation rules on their own; validateJournal and the dry run use them.
void validateModelRootMigrationJournal(const ModelRootMigrationJournal& journal);

// Category of a model file or folder name, first match on the lower-cased name.
ModelResourceCategory categoryFor(const QString& name);

// The active root first, then each older model folder below the application-support folder that
// exists as a real folder and overlaps no entry taken before.
std::vector<ModelRootMigrationSourceEntry> migrationSourceEntries(const QString& activeRoot,
                                                                  const QString& applicationSupportDirectory);

struct ModelResourceInventory {
  std::vector<ModelResourceRecord> records;
  // The direct children of every existing source plus the host's built-in runtime; sourceIsLink
  // or sourceNotDirectory for a source that cannot move.
  static ModelResourceInventory collect(const QString& hostProgramPath,
                                        const std::vector<ModelRootMigrationSourceEntry>& entries);
};

struct ModelsRootStartup {
  platform::PreferenceStore& preferences;
  QString applicationSupportDirectory;
  ModelFileVerifier& verifier;
  QString hostProgramPath;
  FreeSpaceQuery freeSpace = defaultFreeSpace;
  ModelRootMigrationFaultHook faultHook = {};
};

// Runs or resumes a requested move under the migration lock and returns the models root to use.
// Fails only when the preferences cannot be read, the journal folder cannot be prepared or the lock
// is held; a move that cannot finish is logged as deferred.
QCoro::Task<QString> prepareModelsRoot(ModelsRootStartup startup);

}  // namespace app
