#include "app/core/models/models_root.h"

#include <QCoreApplication>
#include <QDir>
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

TEST(ModelRootMigrationStatus, UserMessages) {
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::idle), "");
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::pending), QString::fromUtf8("重启后自动迁移现有模型，无需重新下载。"));
  EXPECT_EQ(userMessage(ModelRootMigrationStatus::environmentOverride),
            QString::fromUtf8("当前由环境配置指定，不能在此更改。"));
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
