#include "app/core/models/roots/models_root.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

// Preference writes finish on the event loop, so their futures are awaited, never blocked on.
bool settle(QFuture<bool> future) {
  return common::waitForTask([](QFuture<bool> f) -> QCoro::Task<bool> { co_return co_await f; }(std::move(future)));
}

class ModelsRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qunsetenv(kModelsRootEnvironmentVariable);
    preferences = std::make_unique<platform::PreferenceStore>(dir.filePath("preferences.json"));
  }
  void TearDown() override { qunsetenv(kModelsRootEnvironmentVariable); }
  void set(const char* key, const QString& value) {
    EXPECT_TRUE(settle(preferences->setString(QLatin1String(key), value)));
  }

  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> preferences;
  const QString support = QStringLiteral("/home/u/.local/share/tolvane");
};

TEST_F(ModelsRootTest, EnvironmentThenPreferenceThenDefault) {
  struct Case {
    const char* name;
    std::optional<QByteArray> environment;
    std::optional<QString> preference;
    QString root;
  };
  const Case cases[] = {
      {"default", std::nullopt, std::nullopt, "/home/u/.local/share/tolvane/Tolvane/models"},
      {"blank preference", std::nullopt, "   ", "/home/u/.local/share/tolvane/Tolvane/models"},
      {"preference trimmed, kept relative", std::nullopt, "  models-here ", "models-here"},
      {"blank environment is unset", QByteArray("  "), "/data/models", "/data/models"},
      {"environment wins, trimmed", QByteArray(" /env/models "), "/data/models", "/env/models"},
  };
  for (const auto& c : cases) {
    if (c.environment) qputenv(kModelsRootEnvironmentVariable, *c.environment);
    else qunsetenv(kModelsRootEnvironmentVariable);
    if (c.preference) set(kModelsRootPathKey, *c.preference);
    else EXPECT_TRUE(settle(preferences->remove(QLatin1String(kModelsRootPathKey))));
    EXPECT_EQ(resolveModelsRoot(*preferences, support).toStdString(), c.root.toStdString()) << c.name;
  }
  EXPECT_EQ(defaultModelsRoot(QString()), QDir(QDir::tempPath()).filePath("Tolvane/models"));
}

TEST_F(ModelsRootTest, SamePath) {
  const QString cwd = QDir::currentPath();
  const std::tuple<QString, QString, bool> cases[] = {
      {"/data/Models/", "/data/Models", true},
      {"/data/Models//", "/data/./x/../Models", true},
      {"/data/Models", "/data/Models2", false},
      {"/data/Models", "/data/models", false},  // Linux folders differ by case
      {"rel/models", cwd + "/rel/models", true},
      {"/", "//", true},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(samePath(a, b), same) << a.toStdString() << " vs " << b.toStdString();
}

TEST_F(ModelsRootTest, ARootCanHoldModelsWhenItIsOrCanBecomeAFolder) {
  QFile file(dir.filePath("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const struct {
    QString root;
    bool usable;
  } cases[] = {
      {dir.path(), true},                            // an existing folder
      {dir.filePath("not/made/yet"), true},          // made on the first download
      {dir.filePath("a-file"), false},               // a file
      {dir.filePath("a-file/models"), false},        // under a file: can never be made
      {QString(), false},
      {QStringLiteral("   "), false},
  };
  for (const auto& c : cases) EXPECT_EQ(canHoldModels(c.root), c.usable) << c.root.toStdString();
}

TEST_F(ModelsRootTest, PreferenceStoreWritesAreConfirmed) {
  PrefsModelRootConfigStore store(*preferences);
  EXPECT_FALSE(common::waitForTask(store.readActivePath()));
  common::waitForTask(store.writeActivePathChecked(" /new/root "));
  EXPECT_EQ(common::waitForTask(store.readActivePath()), std::optional<QString>(" /new/root ")) << "untrimmed";

  set(kModelsPendingRootPathKey, "/pending");
  EXPECT_EQ(store.readPendingPath(), std::optional<QString>("/pending"));
  common::waitForTask(store.clearPendingPathChecked());
  EXPECT_FALSE(store.readPendingPath());

  // The values reached the file: a fresh store sees them.
  platform::PreferenceStore reread(dir.filePath("preferences.json"));
  EXPECT_EQ(reread.getString(QLatin1String(kModelsRootPathKey)), std::optional<QString>(" /new/root "));
  EXPECT_FALSE(reread.containsKey(QLatin1String(kModelsPendingRootPathKey)));

  NoopModelRootConfigStore noop;
  EXPECT_FALSE(common::waitForTask(noop.readActivePath()));
  common::waitForTask(noop.writeActivePathChecked("/x"));
  common::waitForTask(noop.clearPendingPathChecked());
}

TEST_F(ModelsRootTest, RefusedWriteFailsWithThePreferenceCode) {
  // A folder where the file should be makes every write fail.
  QDir(dir.path()).mkpath("blocked.json");
  platform::PreferenceStore blocked(dir.filePath("blocked.json"));
  PrefsModelRootConfigStore store(blocked);
  try {
    common::waitForTask(store.writeActivePathChecked("/x"));
    FAIL() << "the write was refused";
  } catch (const ModelRootConfigError& error) {
    EXPECT_STREQ(error.what(), "preferenceWriteFailed:models.rootPath");
  }
}

QByteArray journalJson(const char* phase, const QString& target, qint64 copied = 0, qint64 total = 0) {
  return QStringLiteral(R"({"schema":1,"transactionId":"t-1","source":"/old","target":"%1","staging":"/s","phase":"%2",)"
                        R"("sourceEntries":[],"resourceInventory":[],"createdAt":"2025-03-01T08:15:30.123Z",)"
                        R"("updatedAt":"2025-03-01T08:15:30.123456Z","errorMessage":"disk said no",)"
                        R"("cleanupPending":false,"copiedBytes":%3,"totalBytes":%4})")
      .arg(target, QLatin1String(phase))
      .arg(copied)
      .arg(total)
      .toUtf8();
}

class MigrationStatusTest : public ModelsRootTest {
 protected:
  void SetUp() override {
    ModelsRootTest::SetUp();
    supportDir = dir.filePath("support");
    journalDir = supportDir + "/Tolvane/model-migration";
    activeRoot = supportDir + "/Tolvane/models";
  }
  void writeJournal(const char* name, const QByteArray& bytes) {
    QDir().mkpath(journalDir);
    QFile file(journalDir + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  ModelRootMigrationStatusSnapshot status() {
    return common::waitForTask(readModelRootMigrationStatus(*preferences, supportDir));
  }
  QString supportDir;
  QString journalDir;
  QString activeRoot;
};

TEST_F(MigrationStatusTest, TheJournalCountsOnlyWhenItConcernsThePendingOrActiveRoot) {
  struct Case {
    const char* name;
    QString pending;
    std::optional<QByteArray> journal;
    ModelRootMigrationStatus status;
    std::optional<double> progress;
  };
  const Case cases[] = {
      {"nothing", "", std::nullopt, ModelRootMigrationStatus::idle, std::nullopt},
      {"pending, no journal", "/new", std::nullopt, ModelRootMigrationStatus::pending, std::nullopt},
      {"pending, journal for it", "/new/", journalJson("copying", "/new", 30, 120), ModelRootMigrationStatus::copying,
       0.25},
      {"pending, journal for another", "/other", journalJson("copying", "/new", 30, 120),
       ModelRootMigrationStatus::pending, std::nullopt},
      {"pending, finished journal", "/new", journalJson("done", "/new"), ModelRootMigrationStatus::pending,
       std::nullopt},
      {"no pending, failed", "", journalJson("failed", activeRoot), ModelRootMigrationStatus::idle, std::nullopt},
      {"no pending, copying", "", journalJson("copying", activeRoot), ModelRootMigrationStatus::idle, std::nullopt},
      {"no pending, done elsewhere", "", journalJson("done", "/elsewhere", 5, 0), ModelRootMigrationStatus::completed,
       std::nullopt},
      {"no pending, committed here", "", journalJson("committed", activeRoot, 900, 100),
       ModelRootMigrationStatus::cleanupPending, 1.0},
      {"no pending, committed elsewhere", "", journalJson("committed", "/elsewhere"), ModelRootMigrationStatus::idle,
       std::nullopt},
  };
  for (const auto& c : cases) {
    QDir(journalDir).removeRecursively();
    if (c.journal) writeJournal("transaction.json", *c.journal);
    if (c.pending.isEmpty()) EXPECT_TRUE(settle(preferences->remove(QLatin1String(kModelsPendingRootPathKey))));
    else set(kModelsPendingRootPathKey, c.pending);
    const auto snapshot = status();
    EXPECT_EQ(snapshot.status, c.status) << c.name;
    EXPECT_EQ(snapshot.progress, c.progress) << c.name;
  }
  EXPECT_TRUE(QDir(journalDir).exists());
}

TEST_F(MigrationStatusTest, EnvironmentAndBrokenJournals) {
  writeJournal("transaction.json", "{not json");
  writeJournal("transaction.json.bak", journalJson("cleanupPending", activeRoot));
  auto snapshot = status();
  EXPECT_EQ(snapshot.status, ModelRootMigrationStatus::cleanupPending);
  EXPECT_EQ(snapshot.message, "disk said no");

  writeJournal("transaction.json.bak", journalJson("Done", activeRoot));  // names are case-sensitive
  snapshot = status();
  EXPECT_EQ(snapshot.status, ModelRootMigrationStatus::failed);
  EXPECT_EQ(snapshot.message, QString::fromUtf8("模型迁移日志损坏，请保留原目录并重试。"));
  EXPECT_FALSE(snapshot.progress);

  qputenv(kModelsRootEnvironmentVariable, " /env/models ");
  snapshot = status();
  EXPECT_EQ(snapshot.status, ModelRootMigrationStatus::environmentOverride);
  EXPECT_FALSE(snapshot.message);
}

TEST_F(MigrationStatusTest, AMissingJournalIsRestoredFromItsBackup) {
  writeJournal("transaction.json.bak", journalJson("done", "/x"));
  EXPECT_EQ(status().status, ModelRootMigrationStatus::completed);
  EXPECT_TRUE(QFile::exists(journalDir + "/transaction.json"));
}

TEST(ModelRootMigrationStatus, UserMessages) {
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::idle), "");
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::pending), QString::fromUtf8("重启后自动迁移现有模型，无需重新下载。"));
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::environmentOverride),
            QString::fromUtf8("当前由环境配置指定，不能在此更改。"));
}

}  // namespace
}  // namespace app
