// On the test session's own keyring and a real preference file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/uuid.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {
namespace {

using common::waitForTask;
using Field = CloudCredentialField;

class CloudCredentialsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const QString& name : written) waitForTask(secrets.remove(name));
  }
  // Provider ids are unique per run: the keyring outlives it.
  QString provider(const QString& base) {
    const QString id = base + "-" + suffix;
    for (const QString& field : {QStringLiteral("apiKey"), QStringLiteral("secretId"), QStringLiteral("secretKey")})
      written << CloudCredentialStore::secretKeyFor(id, field);
    written << CloudCredentialStore::legacyApiKeyKeyFor(id);
    return id;
  }
  std::optional<QString> stored(const QString& name) { return waitForTask(secrets.read(name)); }
  void put(const QString& name, const QString& value) {
    written << name;
    waitForTask(secrets.write(name, value));
  }

  QString suffix = common::uuidV4().left(8);
  QStringList written;
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
};

TEST_F(CloudCredentialsTest, NamesAreAnInjectiveEncoding) {
  EXPECT_EQ(CloudCredentialStore::secretKeyFor("deepseek-cn", "apiKey"), "settings.ai.secret.deepseek-cn.apiKey");
  EXPECT_EQ(CloudCredentialStore::legacyApiKeyKeyFor("openai"), "settings.ai.apiKey.openai");
  EXPECT_EQ(CloudCredentialStore::secretKeyFor("my cloud/1", "apiKey"), "settings.ai.secret.my_0020cloud_002f1.apiKey");
  // Ids that differ only in characters an earlier encoding replaced by "_" keep apart.
  const QStringList ids{"a/b", "a_b", "a b", "a:b", "a.b", "a中b", "a_002fb", "a.b.apiKey"};
  QSet<QString> names;
  for (const QString& id : ids) names.insert(CloudCredentialStore::secretKeyFor(id, "apiKey"));
  EXPECT_EQ(names.size(), ids.size());
  EXPECT_NE(CloudCredentialStore::secretKeyFor("a.b", "apiKey"), CloudCredentialStore::secretKeyFor("a", "b.apiKey"));
}

TEST_F(CloudCredentialsTest, WriteTrimsMirrorsAndDeletes) {
  const QString p = provider("p");
  waitForTask(credentials.write(p, "apiKey", "  sk-1  "));
  EXPECT_EQ(stored(CloudCredentialStore::secretKeyFor(p, "apiKey")), "sk-1");
  EXPECT_EQ(stored(CloudCredentialStore::legacyApiKeyKeyFor(p)), "sk-1");
  waitForTask(credentials.write(p, "apiKey", "   "));
  EXPECT_FALSE(stored(CloudCredentialStore::secretKeyFor(p, "apiKey")));
  EXPECT_FALSE(stored(CloudCredentialStore::legacyApiKeyKeyFor(p)));

  waitForTask(credentials.write(p, "secretKey", "k"));
  EXPECT_EQ(stored(CloudCredentialStore::secretKeyFor(p, "secretKey")), "k");
  EXPECT_FALSE(stored(CloudCredentialStore::legacyApiKeyKeyFor(p)));
  const std::vector<Field> pair{{"secretId", "SecretId", true, true}, {"secretKey", "SecretKey", true, true}};
  EXPECT_FALSE(waitForTask(credentials.credentialReady(p, pair)));
  waitForTask(credentials.write(p, "secretId", "id"));
  EXPECT_TRUE(waitForTask(credentials.credentialReady(p, pair)));
  put(CloudCredentialStore::secretKeyFor(p, "secretKey"), "   ");  // only other code could store blanks
  EXPECT_FALSE(waitForTask(credentials.credentialReady(p, pair)));
  EXPECT_TRUE(waitForTask(credentials.credentialReady(p, {{"x", "X", true, false}})));
}

TEST_F(CloudCredentialsTest, LegacyNamesAreReadAndMigrated) {
  const QString p = provider("legacy");
  put(CloudCredentialStore::legacyApiKeyKeyFor(p), "sk-old");
  EXPECT_EQ(waitForTask(credentials.readApiKey(p)), "sk-old");
  EXPECT_EQ(stored(CloudCredentialStore::secretKeyFor(p, "apiKey")), "sk-old");
  EXPECT_EQ(stored(CloudCredentialStore::legacyApiKeyKeyFor(p)), "sk-old");  // left in place

  put(CloudCredentialStore::secretKeyFor(p, "apiKey"), "sk-current");
  EXPECT_EQ(waitForTask(credentials.readApiKey(p)), "sk-current");

  // An id with "_" was stored under itself by the earlier encoding; it still finds its key.
  const QString underscored = provider("my_provider");
  put("settings.ai.secret." + underscored + ".apiKey", "sk-underscored");
  EXPECT_EQ(waitForTask(credentials.readApiKey(underscored)), "sk-underscored");
  // "my/provider" had the same old name as "my_provider": it never takes that key.
  const QString slashed = provider("my/provider");
  EXPECT_FALSE(waitForTask(credentials.readApiKey(slashed)));
}

TEST_F(CloudCredentialsTest, CachedReadsSeeWritesOfTheEngine) {
  auto cache = std::make_shared<CloudSecretCache>();
  CloudCredentialStore cached(secrets, cache);
  CloudCredentialStore writer(secrets, cache);
  const QString p = provider("cached");
  EXPECT_FALSE(waitForTask(cached.read(p, "apiKey", CloudCredentialStore::Freshness::cached)));
  waitForTask(writer.writeApiKey(p, "sk-new"));
  EXPECT_EQ(waitForTask(cached.read(p, "apiKey", CloudCredentialStore::Freshness::cached)), "sk-new");
  waitForTask(writer.remove(p, "apiKey"));
  EXPECT_FALSE(waitForTask(cached.read(p, "apiKey", CloudCredentialStore::Freshness::cached)));
}

// The chat's window goes while it reads a provider key (the keyring is slow after a crash): the
// read ends with a failure and its resumed steps touch nothing of the stores that went, here the
// engine's shared cache, in which a store gone would still have written.
TEST_F(CloudCredentialsTest, AReadStillOpenWhenItsStoresGoEndsWithoutTouchingThem) {
  struct Case {
    const char* name;
    bool secureStoreGoes;  // the whole chat tab, or only the credential store over a lasting one
  };
  for (const Case c : {Case{"tab", true}, Case{"credentials", false}}) {
    SCOPED_TRACE(c.name);
    const QString p = provider(c.name);
    auto cache = std::make_shared<CloudSecretCache>();
    auto secure = std::make_unique<SecureSecretStore>(storage);
    auto keys = std::make_unique<CloudCredentialStore>(c.secureStoreGoes ? *secure : secrets, cache);
    auto reading = keys->readApiKey(p);
    keys.reset();
    if (c.secureStoreGoes) secure.reset();
    EXPECT_THROW(waitForTask(std::move(reading)), StateError);
    EXPECT_FALSE(cache->find(CloudCredentialStore::secretKeyFor(p, "apiKey")).has_value());
  }
}

class RepositoryTest : public CloudCredentialsTest {
 protected:
  void setProviders(const QString& json) { waitForTask(prefs.setString("settings.aiProviders", json)); }
  ConfiguredAiCatalog load() { return waitForTask(repository.load()); }

  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  std::shared_ptr<CloudSecretCache> cache = std::make_shared<CloudSecretCache>();
  AiProviderCatalogRepository repository{prefs, secrets, cache};
};

TEST_F(RepositoryTest, EmptyAndOddStoredLists) {
  waitForTask(prefs.setString("settings.aiActiveProvider", "p1"));
  EXPECT_TRUE(load().providers.empty());
  EXPECT_EQ(load().activeProviderId, "");
  setProviders(R"({"id":"p1"})");
  EXPECT_TRUE(load().providers.empty());
  setProviders("not json");
  EXPECT_THROW(load(), std::runtime_error);
}

TEST_F(RepositoryTest, FillsKeyPresenceAndReadinessFromTheStore) {
  const QString plain = provider("plain");
  const QString ocr = provider("ocr");
  const QString stale = provider("stale");
  put(CloudCredentialStore::legacyApiKeyKeyFor(plain), "sk-legacy");
  waitForTask(credentials.write(ocr, "secretId", "id"));
  setProviders(QStringLiteral(R"([{"id":"%1"},{"id":"  "},{"id":"%2","preset_id":"tencent-cloud-professional-cn"},
      {"id":"%3","credential_ready":true,"has_key":true},{"id":"%1","name":"again"}])")
                   .arg(plain, ocr, stale));
  waitForTask(prefs.setString("settings.aiActiveProvider", " x "));
  ConfiguredAiCatalog catalog = load();
  ASSERT_EQ(catalog.providers.size(), 3u);  // blank id skipped; the repeated id refused
  EXPECT_EQ(catalog.activeProviderId, " x ");
  EXPECT_TRUE(catalog.providers[0].hasKey);
  EXPECT_TRUE(catalog.providers[0].credentialReady);
  EXPECT_EQ(catalog.providers[0].name, plain);
  EXPECT_EQ(stored(CloudCredentialStore::secretKeyFor(plain, "apiKey")), "sk-legacy");  // migrated
  EXPECT_FALSE(catalog.providers[1].hasKey);
  EXPECT_FALSE(catalog.providers[1].credentialReady);
  EXPECT_FALSE(catalog.providers[2].hasKey);
  EXPECT_FALSE(catalog.providers[2].credentialReady);

  // A write through the repository's store shows at the next load, cache or not.
  waitForTask(repository.credentials().write(ocr, "secretKey", "key"));
  catalog = load();
  EXPECT_TRUE(catalog.providers[1].credentialReady);
  EXPECT_FALSE(catalog.providers[1].hasKey);
  EXPECT_EQ(waitForTask(repository.readApiKey(plain)), "sk-legacy");
}

TEST_F(RepositoryTest, AnotherEngineWritingTheListShowsAtTheNextLoad) {
  setProviders(R"([{"id":"a"}])");
  EXPECT_EQ(load().providers.size(), 1u);
  platform::PreferenceStore otherEngine(folder.filePath("preferences.json"));
  Prefs other([&] { return &otherEngine; });
  waitForTask(other.setStringChecked("settings.aiProviders", R"([{"id":"a"},{"id":"b"}])"));
  EXPECT_EQ(load().providers.size(), 2u);
}

TEST_F(RepositoryTest, StoringRefusesDuplicateAndBlankIds) {
  using common::Json;
  EXPECT_THROW(waitForTask(repository.storeProviders(Json::parse(R"([{"id":"a"},{"id":" a "}])"), "a")), ProviderListError);
  EXPECT_THROW(waitForTask(repository.storeProviders(Json::parse(R"([{"id":""}])"), "")), ProviderListError);
  EXPECT_THROW(waitForTask(repository.storeProviders(Json::object(), "")), ProviderListError);
  EXPECT_TRUE(load().providers.empty());  // nothing written
  waitForTask(repository.storeProviders(Json::parse(R"([{"id":"a"},{"id":"b"}])"), "b"));
  const ConfiguredAiCatalog catalog = load();
  EXPECT_EQ(catalog.providers.size(), 2u);
  EXPECT_EQ(catalog.activeProviderId, "b");
}

}  // namespace
}  // namespace app
