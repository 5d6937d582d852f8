#include "app/core/models/roots/models_root.h"

#include <array>

#include <QDir>
#include <QFileInfo>
#include <qcoro/qcorofuture.h>

#include "app/core/models/roots/model_root_migration_journal.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

std::optional<QString> modelRootEnvironmentOverride() {
  const QString value = qEnvironmentVariable(kModelsRootEnvironmentVariable).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return value;
}

bool canHoldModels(const QString& root) {
  if (root.trimmed().isEmpty()) return false;
  QFileInfo at(QDir::cleanPath(QDir(root).absolutePath()));
  while (!at.exists()) {
    const QString parent = at.absolutePath();
    if (parent == at.absoluteFilePath()) return false;
    at = QFileInfo(parent);
  }
  return at.isDir();
}

QString defaultModelsRoot(const QString& applicationSupportDirectory) {
  const QString base = applicationSupportDirectory.isEmpty() ? QDir::tempPath() : applicationSupportDirectory;
  return QDir(base).filePath(QStringLiteral("Tolvane/models"));
}

QString resolveModelsRoot(const platform::PreferenceStore& preferences, const QString& applicationSupportDirectory) {
  if (auto environment = modelRootEnvironmentOverride()) return *environment;
  const QString configured = preferences.getString(QLatin1String(kModelsRootPathKey)).value_or(QString()).trimmed();
  if (!configured.isEmpty()) return configured;
  return defaultModelsRoot(applicationSupportDirectory);
}

namespace {

QString folderKey(const QString& path) {
  QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  while (key.size() > 1 && key.endsWith(QLatin1Char('/'))) key.chop(1);
  return key;
}

}  // namespace

bool samePath(const QString& a, const QString& b) { return folderKey(a) == folderKey(b); }

QCoro::Task<std::optional<QString>> PrefsModelRootConfigStore::readActivePath() {
  co_return preferences_.getString(QLatin1String(kModelsRootPathKey));
}

std::optional<QString> PrefsModelRootConfigStore::readPendingPath() const {
  return preferences_.getString(QLatin1String(kModelsPendingRootPathKey));
}

QCoro::Task<void> PrefsModelRootConfigStore::writeActivePathChecked(QString path) {
  const QString key = QLatin1String(kModelsRootPathKey);
  if (!co_await preferences_.setString(key, path)) throw ModelRootConfigError("preferenceWriteFailed:" + key.toStdString());
  if (preferences_.getString(key) != path) throw ModelRootConfigError("preferenceReadbackFailed:" + key.toStdString());
}

QCoro::Task<void> PrefsModelRootConfigStore::clearPendingPathChecked() {
  const QString key = QLatin1String(kModelsPendingRootPathKey);
  if (!co_await preferences_.remove(key) || preferences_.containsKey(key))
    throw ModelRootConfigError("preferenceRemoveFailed:" + key.toStdString());
}

QCoro::Task<std::optional<QString>> NoopModelRootConfigStore::readActivePath() { co_return std::nullopt; }
QCoro::Task<void> NoopModelRootConfigStore::writeActivePathChecked(QString) { co_return; }
QCoro::Task<void> NoopModelRootConfigStore::clearPendingPathChecked() { co_return; }

QString userMessage(ModelRootMigrationStatus status) {
  static const std::array<const char*, 9> messages = {
      "",
      "重启后自动迁移现有模型，无需重新下载。",
      "正在迁移模型与引擎资源。",
      "正在校验迁移后的模型与引擎资源。",
      "迁移副本已准备，正在提交保存位置。",
      "模型已迁移，旧位置待清理。",
      "模型与引擎已迁移完成。",
      "迁移未完成，继续使用原位置。",
      "当前由环境配置指定，不能在此更改。",
  };
  return QString::fromUtf8(messages.at(static_cast<std::size_t>(status)));
}

namespace {

ModelRootMigrationStatus statusOf(ModelRootMigrationPhase phase) {
  switch (phase) {
    case ModelRootMigrationPhase::requested: return ModelRootMigrationStatus::pending;
    case ModelRootMigrationPhase::copying: return ModelRootMigrationStatus::copying;
    case ModelRootMigrationPhase::verified: return ModelRootMigrationStatus::verifying;
    case ModelRootMigrationPhase::promoted: return ModelRootMigrationStatus::promoted;
    case ModelRootMigrationPhase::committed:
    case ModelRootMigrationPhase::cleanupPending: return ModelRootMigrationStatus::cleanupPending;
    case ModelRootMigrationPhase::done: return ModelRootMigrationStatus::completed;
    case ModelRootMigrationPhase::failed: return ModelRootMigrationStatus::failed;
  }
  return ModelRootMigrationStatus::failed;
}

}  // namespace

QCoro::Task<ModelRootMigrationStatusSnapshot> readModelRootMigrationStatus(const platform::PreferenceStore& preferences,
                                                                          QString applicationSupportDirectory) {
  if (modelRootEnvironmentOverride()) co_return ModelRootMigrationStatusSnapshot{ModelRootMigrationStatus::environmentOverride};
  const QString configured = preferences.getString(QLatin1String(kModelsRootPathKey)).value_or(QString()).trimmed();
  const QString active = configured.isEmpty() ? defaultModelsRoot(applicationSupportDirectory) : configured;
  const QString pending = preferences.getString(QLatin1String(kModelsPendingRootPathKey)).value_or(QString()).trimmed();

  std::optional<ModelRootMigrationJournal> journal;
  try {
    journal = ModelRootMigrationJournalStore::open(applicationSupportDirectory).load();
  } catch (const ModelRootMigrationException&) {
    co_return ModelRootMigrationStatusSnapshot{ModelRootMigrationStatus::failed, std::nullopt,
                                               QStringLiteral("模型迁移日志损坏，请保留原目录并重试。")};
  }
  if (journal) {
    const auto phase = journal->phase;
    const bool counts =
        !pending.isEmpty()
            ? phase != ModelRootMigrationPhase::done && samePath(journal->target, pending)
            : phase == ModelRootMigrationPhase::done ||
                  (samePath(journal->target, active) && (phase == ModelRootMigrationPhase::committed ||
                                                         phase == ModelRootMigrationPhase::cleanupPending));
    if (counts) co_return ModelRootMigrationStatusSnapshot{statusOf(phase), journal->progress(), journal->errorMessage};
  }
  if (!pending.isEmpty()) co_return ModelRootMigrationStatusSnapshot{ModelRootMigrationStatus::pending};
  co_return ModelRootMigrationStatusSnapshot{};
}

}  // namespace app
