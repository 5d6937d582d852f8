// The settings controller and repository on a real preference file and the session's keyring,
// and the connection tester against loopback servers and llama.cpp's own server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/gateway/testing/llama_server_suite.h"
#include "app/core/ai/settings/ai_connection_tester.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/uuid.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::waitForTask;

// A preference file, the keyring, and a way to make the next writes fail: a folder where the
// file goes (the store keeps its copy in memory, so reads go on).
struct Stores {
  ~Stores() {
    for (const QString& id : providerIds) {
      waitForTask(credentials.remove(id, "apiKey"));
    }
  }
  QString path() const { return dir.filePath("preferences.json"); }
  void breakWrites() {
    QFile::remove(path());
    QDir().mkpath(path() + "/x");
  }
  QByteArray fileText() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void store(const QString& key, const QString& value) { waitForTask(prefs.setStringChecked(key, value)); }
  QString newId() {
    providerIds << "test-" + common::uuidV4().left(12);  // the keyring outlives one run
    return providerIds.back();
  }

  QTemporaryDir dir;
  platform::PreferenceStore preferenceStore{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &preferenceStore; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
  QStringList providerIds;
};

class AiSettingsControllerTest : public ::testing::Test {
 protected:
  AiSettingsController& loaded(std::chrono::milliseconds feedback = std::chrono::seconds(3)) {
    controller = std::make_unique<AiSettingsController>([this]() -> AiSettingsRepository& { return repository; }, feedback);
    controller->start();
    QTest::qWaitFor([&] { return !controller->state().isLoading; }, 5000);
    return *controller;
  }
  AiProvider draft(const QString& name) {
    AiProvider p = providerFromPreset(CloudProviderCatalog::customPreset(), 1);
    p.id = stores.newId();
    p.name = name;
    p.baseUrl = "https://api.example.com/v1";
    return p;
  }
  bool save(AiProvider p, const QString& key = {}) { return waitForTask(controller->saveProviderDraft(std::move(p), key)); }
  QString storedList() { return waitForTask(stores.prefs.getString("settings.aiProviders")).value_or(QString()); }

  Stores stores;
  LocalAiSettingsRepository repository{stores.prefs, stores.secrets};
  std::unique_ptr<AiSettingsController> controller;
};

TEST_F(AiSettingsControllerTest, NothingStoredLoadsAnEmptyList) {
  const AiSettingsState& state = loaded().state();
  EXPECT_FALSE(state.isLoading);
  EXPECT_TRUE(state.providers.empty());
  EXPECT_EQ(state.activeProviderId, "");
  EXPECT_EQ(state.feedback, "");
  EXPECT_EQ(state.readFailure, "");
}

TEST_F(AiSettingsControllerTest, AnUnknownActiveIdChoosesTheFirstProviderUntilTheNextSave) {
  stores.store("settings.aiProviders", R"([{"id":"a","name":"A"},{"id":"b","name":"B"},{"name":"no id"}])");
  stores.store("settings.aiActiveProvider", "gone");
  const AiSettingsState& state = loaded().state();
  ASSERT_EQ(state.providers.size(), 2u);
  EXPECT_EQ(state.activeProviderId, "a");
  EXPECT_EQ(waitForTask(stores.prefs.getString("settings.aiActiveProvider")), "gone");
}

TEST_F(AiSettingsControllerTest, AnUnreadableListKeepsItsTextAndBlocksEveryWrite) {
  for (const QString text : {QStringLiteral("[{\"id\":"), QStringLiteral("{\"id\":\"a\"}"),
                             QStringLiteral(R"([{"id":"a","name":"A","api_format":3}])")}) {
    stores.store("settings.aiProviders", text);
    AiSettingsController& c = loaded();
    EXPECT_FALSE(c.state().readFailure.isEmpty()) << text.toStdString();
    ASSERT_EQ(c.state().providers.size(), 1u);  // the default provider, shown only
    EXPECT_EQ(c.state().providers.front().id, "minimax");
    EXPECT_EQ(c.state().feedback, kUnreadableListMessage);
    waitForTask(c.toggleProvider("minimax"));
    EXPECT_TRUE(c.state().providers.front().enabled);
    EXPECT_FALSE(save(draft("New"), "sk-never"));
    EXPECT_EQ(c.state().feedback, kUnreadableListMessage);
    EXPECT_EQ(storedList(), text);
  }
}

TEST_F(AiSettingsControllerTest, TheKeyGoesToTheSecureStoreAndNeverToThePreferences) {
  AiSettingsController& c = loaded();
  const QString key = "sk-secret-" + common::uuidV4();
  AiProvider p = draft("Mine");
  ASSERT_TRUE(save(p, "  " + key + " "));
  EXPECT_EQ(c.state().feedback, "API Key 已添加");
  EXPECT_EQ(c.state().keyRevision, 1);
  EXPECT_EQ(c.state().activeProviderId, p.id);
  ASSERT_EQ(c.state().providers.size(), 1u);
  EXPECT_TRUE(c.state().providers.front().hasKey);
  EXPECT_EQ(waitForTask(stores.credentials.readApiKey(p.id)), key);
  EXPECT_FALSE(stores.fileText().contains(key.toUtf8()));
  EXPECT_FALSE(stores.fileText().contains("has_key"));
  EXPECT_TRUE(stores.fileText().contains(p.id.toUtf8()));

  // Saved again without a key: the stored key stays and the message says no key was saved.
  AiProvider renamed = c.state().providers.front();
  renamed.name = "Mine 2";
  ASSERT_TRUE(save(renamed));
  EXPECT_EQ(c.state().feedback, "已保存");
  EXPECT_TRUE(c.state().providers.front().hasKey);
  EXPECT_EQ(waitForTask(stores.credentials.readApiKey(p.id)), key);

  // A fresh load reads readiness from the secure store.
  const AiSettingsState& again = loaded().state();
  ASSERT_EQ(again.providers.size(), 1u);
  EXPECT_EQ(again.providers.front().name, "Mine 2");
  EXPECT_TRUE(again.providers.front().hasKey);
  EXPECT_TRUE(again.providers.front().credentialReady);
}

TEST_F(AiSettingsControllerTest, NamesKeysAndUrlsAreChecked) {
  AiSettingsController& c = loaded();
  ASSERT_TRUE(save(draft("A")));
  ASSERT_TRUE(save(draft("B")));
  EXPECT_FALSE(save(draft("A")));
  EXPECT_EQ(c.state().feedback, "显示名称已存在，请换一个名称");
  AiProvider b = c.state().providers.back();
  b.name = "A";  // an existing provider may share a name
  EXPECT_TRUE(save(b));
  AiProvider plain = draft("Plain");
  plain.baseUrl = "http://api.example.com/v1";
  EXPECT_TRUE(save(plain));  // no key travels
  plain = c.state().providers.back();
  EXPECT_FALSE(save(plain, "sk-1"));
  EXPECT_EQ(c.state().feedback, kInsecureKeyUrlMessage);
  AiProvider local = draft("Local");
  local.baseUrl = "http://127.0.0.1:9/v1";
  EXPECT_TRUE(save(local, "sk-local"));
  EXPECT_EQ(c.state().providers.size(), 4u);
}

TEST_F(AiSettingsControllerTest, SwitchesWriteTheNewestStateAndReportFailures) {
  AiSettingsController& c = loaded();
  AiProvider p = draft("A");
  ASSERT_TRUE(save(p));
  auto first = c.toggleProvider(p.id);
  auto second = c.toggleProvider(p.id);
  waitForTask(std::move(first));
  waitForTask(std::move(second));
  EXPECT_TRUE(c.state().providers.front().enabled);
  EXPECT_TRUE(common::parseJson(storedList().toStdString())->at(0).at("enabled").get<bool>());

  stores.breakWrites();
  waitForTask(c.toggleProvider(p.id));
  EXPECT_FALSE(c.state().providers.front().enabled);  // the switch stays where the user put it
  EXPECT_TRUE(c.state().feedback.startsWith("开关状态保存失败：")) << c.state().feedback.toStdString();
  AiProvider renamed = c.state().providers.front();
  renamed.name = "B";
  EXPECT_FALSE(save(renamed));
  EXPECT_TRUE(c.state().feedback.startsWith("保存失败：")) << c.state().feedback.toStdString();
  EXPECT_EQ(c.state().providers.front().name, "A");
  EXPECT_FALSE(c.state().isSaving);
}

TEST_F(AiSettingsControllerTest, AMessageLastsItsFullTimeWhenAnotherReplacesIt) {
  AiSettingsController& c = loaded(std::chrono::milliseconds(300));
  AiProvider nameless = draft("");
  AiProvider slow = draft("Slow");
  slow.timeoutSeconds = 121;
  EXPECT_FALSE(save(nameless));
  EXPECT_EQ(c.state().feedback, "名称不能为空");
  QTest::qWait(200);  // within the first message's time
  EXPECT_FALSE(save(slow));
  QTest::qWait(200);  // the first message's time is over
  EXPECT_EQ(c.state().feedback, "超时时间必须在 5-120 秒之间");
  QTest::qWaitFor([&] { return c.state().feedback.isEmpty(); }, 3000);
  EXPECT_EQ(c.state().feedback, "");
}

// The tester and discovery against loopback servers.
class AiConnectionTest : public ::testing::Test {
 protected:
  AiProvider provider(AiApiFormat format = AiApiFormat::chatCompletions) {
    AiProvider p;
    p.baseUrl = server.baseUrl() + "/v1/";
    p.apiFormat = format;
    p.model = "m";
    p.timeoutSeconds = 5;
    return p;
  }
  QString failure(const AiProvider& p, const QString& key = "sk-1") {
    try {
      waitForTask(AiConnectionTester::test(p, key));
    } catch (const AiConnectionException& e) {
      return e.message();
    }
    return {};
  }

  LoopbackHttpServer server;
};

TEST_F(AiConnectionTest, OnlyA2xxReplyIsASuccess) {
  server.enqueue(HttpReply::json(200, R"({"choices":[]})"));
  EXPECT_GE(waitForTask(AiConnectionTester::test(provider(), "sk-1")), 0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer sk-1");
  EXPECT_EQ(server.requests()[0].body, AiConnectionTester::requestBody("m", AiApiFormat::chatCompletions));

  // A redirect is not followed: the key never reaches the other host.
  LoopbackHttpServer elsewhere;
  HttpReply redirect = HttpReply::json(302, "");
  redirect.headers.append({"Location", (elsewhere.baseUrl() + "/steal").toUtf8()});
  server.enqueue(redirect);
  EXPECT_EQ(failure(provider()), "供应商返回了重定向（HTTP 302），请检查 Base URL");
  QTest::qWait(50);  // a followed redirect would have arrived by now
  EXPECT_TRUE(elsewhere.requests().empty());

  const QByteArray longText(300, 'e');
  HttpReply unavailable;
  unavailable.status = 503;
  unavailable.pieces = {longText};
  const std::vector<std::pair<HttpReply, QString>> cases{
      {HttpReply::json(401, R"({"error":{"message":"invalid key"}})"), "invalid key"},
      {HttpReply::json(404, R"({"message":"no such model"})"), "no such model"},
      {unavailable, QString(240, 'e')},
      {HttpReply::json(400, ""), "供应商返回错误"}};
  for (const auto& [reply, message] : cases) {
    server.enqueue(reply);
    EXPECT_EQ(failure(provider()), message) << reply.status;
  }
}

TEST_F(AiConnectionTest, AnthropicHeadersUnreachableHostsAndPlainHttp) {
  server.enqueue(HttpReply::json(200, "{}"));
  waitForTask(AiConnectionTester::test(provider(AiApiFormat::anthropicMessages), "sk-a"));
  const HttpRequest sent = server.requests().back();
  EXPECT_EQ(sent.path, "/v1/messages");
  EXPECT_EQ(sent.headers.value("x-api-key"), "sk-a");
  EXPECT_EQ(sent.headers.value("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(sent.headers.contains("authorization"));

  AiProvider closed = provider();
  closed.baseUrl = "http://127.0.0.1:1/v1";
  EXPECT_EQ(failure(closed), "网络或超时错误，请检查地址和网络");
  AiProvider plain = provider();
  plain.baseUrl = "http://api.example.com/v1";
  EXPECT_EQ(failure(plain), kInsecureKeyUrlMessage);
}

TEST_F(AiConnectionTest, AFailedDiscoveryIsNotLive) {
  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath("preferences.json"));
  Prefs prefs([&store] { return &store; });
  CloudModelCatalogHttpDiscovery discovery(prefs);
  const CloudProviderPreset& openai = CloudProviderCatalog::forId("openai");
  server.enqueue(HttpReply::json(401, R"({"error":{"message":"bad key"}})"));
  const CloudModelCatalogResult result = waitForTask(
      discovery.discover({server.baseUrl() + "/v1", "openai-chat-completions", "openai", openai.bundledModels, "sk-1"}));
  EXPECT_FALSE(result.live);
  EXPECT_EQ(result.models.size(), openai.bundledModels.size());
}

using AiLlamaServerSettingsTest = ai::testing::LlamaServerSuite;

TEST_F(AiLlamaServerSettingsTest, TestAndRefreshAgainstTheRealServer) {
  AiProvider p = providerFromPreset(CloudProviderCatalog::forId("openai"), 7);
  p.baseUrl = server().baseUrl();
  p.model = "tiny";
  p.timeoutSeconds = 60;
  EXPECT_GE(waitForTask(AiConnectionTester::test(p, ai::testing::LlamaServerProcess::kApiKey)), 0);
  EXPECT_THROW(waitForTask(AiConnectionTester::test(p, "sk-wrong")), AiConnectionException);

  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath("preferences.json"));
  Prefs prefs([&store] { return &store; });
  CloudModelCatalogHttpDiscovery discovery(prefs);
  const CloudModelCatalogResult result = waitForTask(discovery.discover(
      {p.baseUrl, discoveryFormatName(p.apiFormat), p.presetId, {}, ai::testing::LlamaServerProcess::kApiKey}));
  EXPECT_TRUE(result.live);
  ASSERT_FALSE(result.models.empty());
  const std::vector<AiModel> merged = mergeDiscoveredModels(p.models, result.models);
  EXPECT_EQ(merged.front().id, result.models.front().id);
}

}  // namespace
}  // namespace app
