// Runs twice: in the test session (real gnome-keyring) and with a D-Bus address that leads
// nowhere (TOLVANE_EXPECT_NO_SECRET_SERVICE set, running only the test written for both).
#include "app/core/foundation/storage/secure_secret_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/foundation/storage/ai_settings_namespace_migration.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/plugins/preferences/preference_store.h"
#include "app/core/foundation/storage/token_store.h"
#include "common/uuid.h"
#include "common/wait_for_task.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {
namespace {

using common::waitForTask;

bool expectNoService() { return qEnvironmentVariableIsSet("TOLVANE_EXPECT_NO_SECRET_SERVICE"); }

class SecureSecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
  // Unique keys: the keyring outlives one run.
  QString key(const char* base) const { return QString(base) + "." + suffix; }

  QTemporaryDir config;
  QString suffix = common::uuidV4();
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
};

TEST_F(SecureSecretStoreTest, RoundTripOrClearFailure) {
  const QString k = key("settings.ai.secret.test.apiKey");
  if (expectNoService()) {
    try {
      waitForTask(secrets.write(k, "sk-secret"));
      FAIL() << "write succeeded without a Secret Service";
    } catch (const StateError& e) {
      EXPECT_TRUE(e.message().contains("Secret Service")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(k)) << e.message().toStdString();
      EXPECT_FALSE(e.message().contains("sk-secret"));
    }
    EXPECT_THROW(waitForTask(secrets.read(k)), StateError);
    const std::optional<QString> reason = waitForTask(secrets.unreachableReason());
    ASSERT_TRUE(reason.has_value()) << "the check says the service does not answer";
    EXPECT_FALSE(reason->isEmpty());
    // Nothing landed in a file in the clear.
    const QStringList files = QDir(config.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
    return;
  }
  EXPECT_EQ(waitForTask(secrets.unreachableReason()), std::nullopt);
  EXPECT_FALSE(waitForTask(secrets.read(k)).has_value());
  waitForTask(secrets.write(k, "sk-secret"));
  EXPECT_EQ(waitForTask(secrets.read(k)), "sk-secret");
  waitForTask(secrets.write(k, "sk-second"));
  EXPECT_EQ(waitForTask(secrets.read(k)), "sk-second");
  waitForTask(secrets.remove(k));
  EXPECT_FALSE(waitForTask(secrets.read(k)).has_value());
}

// A call still open when its store goes ends with a failure, never with a value its callers,
// gone with the store, would go on with.
TEST_F(SecureSecretStoreTest, ACallStillOpenWhenTheStoreGoesFails) {
  waitForTask(secrets.write(key("gone.kept"), "kept"));
  auto store = std::make_unique<SecureSecretStore>(storage);
  auto reading = store->read(key("gone.kept"));
  auto writing = store->write(key("gone.written"), "v");
  auto checking = store->unreachableReason();
  store.reset();
  EXPECT_THROW(waitForTask(std::move(reading)), StateError);
  EXPECT_THROW(waitForTask(std::move(writing)), StateError);
  EXPECT_THROW(waitForTask(std::move(checking)), StateError);
  waitForTask(secrets.remove(key("gone.kept")));
  waitForTask(secrets.remove(key("gone.written")));
}

TEST_F(SecureSecretStoreTest, TokenStoreSharesOneResolution) {
  // "auth.installationId" is a fixed key; the test session's keyring is private to the run.
  waitForTask(secrets.write("auth.installationId", " kept-id-" + suffix + " "));
  TokenStore tokens(secrets, InstallationIdentityStore::forCurrentUser());
  auto first = tokens.ensureInstallationId();
  auto second = tokens.ensureInstallationId();
  const QString a = waitForTask(std::move(first));
  const QString b = waitForTask(std::move(second));
  EXPECT_EQ(a, "kept-id-" + suffix);
  EXPECT_EQ(b, a);
  EXPECT_EQ(waitForTask(secrets.read("auth.installationId")), " kept-id-" + suffix + " ");  // left in place
  waitForTask(secrets.remove("auth.installationId"));

  waitForTask(tokens.write("token-" + suffix));
  EXPECT_EQ(waitForTask(tokens.read()), "token-" + suffix);
  waitForTask(tokens.clear());
  EXPECT_FALSE(waitForTask(tokens.read()).has_value());
  EXPECT_TRUE(waitForTask(tokens.readPreviousInstallationIds()).isEmpty());
}

TEST_F(SecureSecretStoreTest, FailedResolutionIsRetried) {
  const QString folder = config.filePath("Tolvane/identity");
  QDir().mkpath(folder);
  QFile bad(folder + "/installation-id");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("   ");
  bad.close();
  TokenStore tokens(secrets, InstallationIdentityStore::forCurrentUser());
  EXPECT_THROW(waitForTask(tokens.ensureInstallationId()), StateError);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write("repaired\n");
  bad.close();
  EXPECT_EQ(waitForTask(tokens.ensureInstallationId()), "repaired");
}


TEST_F(SecureSecretStoreTest, AiSettingsMigrationTakesOnlyMissingValues) {
  const QString source = config.filePath("com.quorvel/quorvel_app");
  QDir().mkpath(source);
  const auto writeFile = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  writeFile(source + "/preferences.json",
            R"({"tolvane.settings.aiActiveProvider":"openai","tolvane.aiChat.model":"   ","tolvane.aiChat.mode":"agent",)"
            R"("tolvane.aiChat.provider":"p-old","other.key":"x"})");
  const QString keyA = "settings.ai.apiKey.a" + suffix;
  const QString keyB = "settings.ai.apiKey.b" + suffix;
  writeFile(source + "/secure_storage.dat",
            ("{\"" + keyA + "\":\"sk-a\",\"" + keyB + "\":\"sk-b-old\",\"auth.token\":\"t\"}").toUtf8());
  waitForTask(secrets.write(keyB, "sk-b-current"));

  QTemporaryDir support;
  platform::PreferenceStore store(support.filePath("preferences.json"));
  Prefs prefs([&] { return &store; });
  waitForTask(prefs.setString("aiChat.mode", "  "));
  waitForTask(prefs.setString("aiChat.provider", "p-current"));

  // The first run cannot unprotect the earlier secrets: preferences stay copied, no marker.
  AiSettingsNamespaceMigration refusing(support.path(), config.path());
  waitForTask(refusing.ensure(prefs, secrets));
  EXPECT_FALSE(QFile::exists(support.filePath(AiSettingsNamespaceMigration::markerName())));
  EXPECT_EQ(store.getString("settings.aiActiveProvider"), "openai");

  AiSettingsNamespaceMigration migration(support.path(), config.path(),
                                         [](const QByteArray& b) { return std::optional<QByteArray>(b); });
  auto first = migration.ensure(prefs, secrets);
  auto second = migration.ensure(prefs, secrets);
  waitForTask(std::move(first));
  waitForTask(std::move(second));
  EXPECT_EQ(store.getString("aiChat.mode"), "agent");          // blank current value overwritten
  EXPECT_EQ(store.getString("aiChat.provider"), "p-current");  // current value kept
  EXPECT_FALSE(store.getString("aiChat.model").has_value());   // blank earlier value not taken
  EXPECT_EQ(waitForTask(secrets.read(keyA)), "sk-a");
  EXPECT_EQ(waitForTask(secrets.read(keyB)), "sk-b-current");
  QFile marker(support.filePath(AiSettingsNamespaceMigration::markerName()));
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(marker.readAll(), ("source=" + source + "\n").toUtf8());
  waitForTask(secrets.remove(keyA));
  waitForTask(secrets.remove(keyB));
}

}  // namespace
}  // namespace app
