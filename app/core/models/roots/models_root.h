#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "common/coded_failure.h"

namespace platform {
class PreferenceStore;
}

namespace app {

inline constexpr auto kModelsRootPathKey = "models.rootPath";
inline constexpr auto kModelsPendingRootPathKey = "models.pendingRootPath";
inline constexpr auto kModelsRootEnvironmentVariable = "TOLVANE_MODELS_ROOT";

// TOLVANE_MODELS_ROOT trimmed; none when unset or blank.
std::optional<QString> modelRootEnvironmentOverride();

// "Tolvane/models" inside the application-support folder (the temporary folder when that is
// unknown). Only named here, never created.
QString defaultModelsRoot(const QString& applicationSupportDirectory);

// The root configured now: the environment override, else the trimmed models.rootPath, else the
// default. Returned as configured: not made absolute, not checked, not created.
QString resolveModelsRoot(const platform::PreferenceStore& preferences, const QString& applicationSupportDirectory);

// Whether the root can hold models: a folder, or a path not made yet whose nearest existing part
// is a folder. An empty path, a file, or a path under a file cannot.
bool canHoldModels(const QString& root);

// Whether two folder paths name the same folder, without touching the file system: absolute,
// "." and ".." resolved, repeated and trailing separators dropped. Case-sensitive, as on Linux.
bool samePath(const QString& a, const QString& b);

// How the migration manager reads and commits the models root.
class ModelRootConfigStore {
 public:
  virtual ~ModelRootConfigStore() = default;
  virtual QCoro::Task<std::optional<QString>> readActivePath() = 0;
  // Throws ModelRootConfigError when the write is refused or does not read back.
  virtual QCoro::Task<void> writeActivePathChecked(QString path) = 0;
  // Throws ModelRootConfigError when the pending entry survives.
  virtual QCoro::Task<void> clearPendingPathChecked() = 0;
};

class ModelRootConfigError : public common::CodedFailure {
 public:
  explicit ModelRootConfigError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_ROOT_CONFIG_INVALID"), text) {}
};

// Backed by the engine's preference store. Values come back untrimmed; callers trim.
class PrefsModelRootConfigStore : public ModelRootConfigStore {
 public:
  explicit PrefsModelRootConfigStore(platform::PreferenceStore& preferences) : preferences_(preferences) {}
  QCoro::Task<std::optional<QString>> readActivePath() override;
  std::optional<QString> readPendingPath() const;
  QCoro::Task<void> writeActivePathChecked(QString path) override;
  QCoro::Task<void> clearPendingPathChecked() override;

 private:
  platform::PreferenceStore& preferences_;
};

// For dry runs: reads nothing, writes nothing, always succeeds.
class NoopModelRootConfigStore : public ModelRootConfigStore {
 public:
  QCoro::Task<std::optional<QString>> readActivePath() override;
  QCoro::Task<void> writeActivePathChecked(QString path) override;
  QCoro::Task<void> clearPendingPathChecked() override;
};

enum class ModelRootMigrationStatus {
  idle,
  pending,
  copying,
  verifying,
  promoted,
  cleanupPending,
  completed,
  failed,
  environmentOverride
};

// The sentence the model settings page shows for a status.
QString userMessage(ModelRootMigrationStatus status);

struct ModelRootMigrationStatusSnapshot {
  ModelRootMigrationStatus status = ModelRootMigrationStatus::idle;
  std::optional<double> progress;
  std::optional<QString> message;
};

// What the settings page shows for the root's location: the environment override, else the
// journal of a move that concerns the pending or active root, else pending or idle. Takes no
// lock; creates the journal folder when missing.
QCoro::Task<ModelRootMigrationStatusSnapshot> readModelRootMigrationStatus(const platform::PreferenceStore& preferences,
                                                                          QString applicationSupportDirectory);

}  // namespace app
