// Model discovery against a loopback server, its cache in a real preference file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

QStringList ids(const CloudModelCatalogResult& result) {
  QStringList out;
  for (const CloudModelDescriptor& m : result.models) out << m.id;
  return out;
}

class DiscoveryTest : public ::testing::Test {
 protected:
  CloudModelCatalogRequest request(const QString& preset, const QString& key = "sk-test") {
    const CloudProviderPreset& p = CloudProviderCatalog::forId(preset);
    return {server.url("/v1//"), wireName(p.apiFormat), preset, p.bundledModels, key};
  }
  CloudModelCatalogResult discover(CloudModelCatalogRequest r) { return waitForTask(discovery.discover(std::move(r))); }
  std::optional<CloudModelCatalogCache> cached(const QString& preset) {
    return waitForTask(PrefsCloudModelCatalogCacheStore(prefs).read(preset));
  }

  int status = 200;
  QByteArray body = R"({"data":[{"id":"m-a","name":"Model A","context_length":"131072"},{"id":"gpt-5.6-sol","context_length":0},
      {"id":"m-a"},{"id":"  "},{"id":"vis","architecture":{"input_modalities":["text","IMAGE"]}}]})";
  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own, .handler = [this](const HttpRequest&) { return HttpReply::json(status, body); }}};
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  common::ManualClock clock{1'800'000'000'000'000};
  CloudModelCatalogHttpDiscovery discovery{prefs, {}, clock};
};

TEST_F(DiscoveryTest, FetchesNormalisesAndCachesForSixHours) {
  const CloudModelCatalogResult result = discover(request("openai"));
  EXPECT_EQ(ids(result), (QStringList{"m-a", "gpt-5.6-sol", "vis"}));
  const std::vector<HttpRequest> sent = server.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].path, "/v1/models");
  EXPECT_EQ(sent[0].headers.value("authorization"), "Bearer sk-test");
  EXPECT_EQ(result.models[0].contextWindow, 131072);
  EXPECT_EQ(result.models[0].displayName, "Model A");
  const CloudModelDescriptor& sol = result.models[1];  // a built-in match lends its facts
  EXPECT_EQ(sol.displayName, "GPT-5.6 Sol");
  EXPECT_EQ(sol.contextWindow, 1050000);
  EXPECT_EQ(sol.capabilities.contains(CloudModelCapability::ocr), true);
  EXPECT_TRUE(sol.declaredApplicationCapabilities.has_value());
  EXPECT_EQ(result.models[2].capabilities,
            (CloudModelCapabilitySet{CloudModelCapability::textInput, CloudModelCapability::aiChat,
                                     CloudModelCapability::imageInput}));

  const std::optional<CloudModelCatalogCache> cache = cached("openai");
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->version, 1);
  EXPECT_EQ(cache->expiresAt.toMSecsSinceEpoch() - cache->fetchedAt.toMSecsSinceEpoch(), 21'600'000);
  EXPECT_EQ(cache->fetchedAt.toMSecsSinceEpoch(), clock.wallMillis());
  const Json stored = Json::parse(store.getString("settings.cloud.modelCatalog.openai")->toStdString());
  EXPECT_EQ(stored["fetched_at"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(stored["models"][0]["source"], "remote");

  // Failures fall back to the fresh cache, then (once it expired) to the built-in models.
  status = 401;
  EXPECT_EQ(ids(discover(request("openai"))), (QStringList{"m-a", "gpt-5.6-sol", "vis"}));
  EXPECT_EQ(cached("openai")->fetchedAt, cache->fetchedAt);  // untouched
  clock.advance(21'600LL * 1'000'000);                       // expiry == now: expired
  EXPECT_EQ(ids(discover(request("openai"))), (QStringList{"gpt-5.6-sol", "gpt-5.6-terra", "gpt-5.6-luna"}));
  status = 200;
  body = R"({"data":[{"id":" "}]})";
  EXPECT_EQ(discover(request("openai")).models.size(), 3u);
}

TEST_F(DiscoveryTest, WhoIsAskedAndWhoIsNot) {
  EXPECT_TRUE(discover(request("xai", "  ")).models.empty());  // no key, no cache, no built-in models
  CloudModelCatalogRequest gemini = request("google-gemini");
  gemini.apiFormat = "anthropic-messages";
  EXPECT_EQ(ids(discover(gemini)), (QStringList{"gemini-3.8-flash", "gemini-3.7-flash"}));
  EXPECT_EQ(ids(discover(request("deepseek-cn"))), (QStringList{"deepseek-v4-pro", "deepseek-flash"}));
  EXPECT_TRUE(server.requests().empty());

  // Keys never travel in clear: a plain-http provider that is not loopback is not asked.
  CloudModelCatalogRequest insecure = request("openrouter");
  insecure.baseUrl = "http://example.invalid/api/v1";
  EXPECT_TRUE(discover(insecure).models.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DiscoveryTest, GoogleRepliesAndCacheVersions) {
  body = R"({"data":[{"id":"models/gemini-2.5-pro","displayName":"Gemini Pro","inputTokenLimit":"1048576"},
      {"id":"gemini-2.5-pro"},{"id":"models/"},{"id":"other"}]})";
  const CloudModelCatalogResult result = discover(request("google-gemini"));
  EXPECT_EQ(ids(result), (QStringList{"gemini-2.5-pro", "other"}));
  EXPECT_EQ(result.models[0].capabilities.contains(CloudModelCapability::ocr), true);
  EXPECT_EQ(result.models[0].displayName, "Gemini Pro");
  EXPECT_EQ(result.models[0].contextWindow, 1048576);
  EXPECT_EQ(result.models[1].capabilities, (CloudModelCapabilitySet{CloudModelCapability::textInput}));

  const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.wallMillis(), QTimeZone::utc());
  CloudModelCatalogCache cache{2, now, now.addSecs(60), {CloudModelDescriptor{"c"}}};
  const std::vector<CloudModelDescriptor> bundled{CloudModelDescriptor{"b"}};
  EXPECT_EQ(CloudModelCatalogFallback::fromBundled(bundled, cache, now).models[0].id, "b");
  for (const char* version : {R"("version":0,)", ""}) {
    const std::string text = std::string("{") + version + R"("fetched_at":"2027-01-15T08:00:00.000Z","expires_at":"2099-01-01T00:00:00Z","models":[{"id":"c"},3]})";
    const std::optional<CloudModelCatalogCache> parsed = cloudModelCatalogCacheFromJson(Json::parse(text));
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->version, 1);
    EXPECT_EQ(CloudModelCatalogFallback::fromBundled(bundled, parsed, now).models[0].id, "c");
  }
  EXPECT_FALSE(cloudModelCatalogCacheFromJson(Json::parse(R"({"fetched_at":"x","expires_at":"2099-01-01T00:00:00Z","models":[]})")));
  EXPECT_EQ(PrefsCloudModelCatalogCacheStore::keyFor("a b/c"), "settings.cloud.modelCatalog.a_b_c");
  EXPECT_EQ(modelsUri(" https://h/v1// ").toString(), "https://h/v1/models");
}

TEST_F(DiscoveryTest, ASilentProviderEndsByTheTimeout) {
  LoopbackHttpServer silent{{.threading = LoopbackHttpServer::Threading::own, .handler = [](const HttpRequest&) { return HttpReply{.silent = true}; }}};
  CloudModelCatalogHttpDiscovery quick{prefs, {std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                                               std::chrono::milliseconds(300)}, clock};
  CloudModelCatalogRequest r = request("openai");
  r.baseUrl = silent.url("/v1");
  EXPECT_EQ(waitForTask(quick.discover(r)).models.size(), 3u);  // the built-in models
}

// The settings window closes while the provider has not answered: the discovery that resumes at
// its time-out touches nothing of the catalog that went, whose memory is wiped as a reused
// allocation would be.
TEST_F(DiscoveryTest, ADiscoveryWhoseCatalogWentTouchesNothingOfIt) {
  LoopbackHttpServer silent{{.threading = LoopbackHttpServer::Threading::own, .handler = [](const HttpRequest&) { return HttpReply{.silent = true}; }}};
  common::testing::WipedRoom<CloudModelCatalogHttpDiscovery> room;
  CloudModelCatalogHttpDiscovery& gone = room.make(
      prefs, ai::AiHttpExchange::Timeouts{std::chrono::milliseconds(500), std::chrono::milliseconds(500), std::chrono::milliseconds(300)},
      clock);
  CloudModelCatalogRequest r = request("openai");
  r.baseUrl = silent.url("/v1");
  QCoro::Task<CloudModelCatalogResult> discovering = gone.discover(r);
  room.end();
  EXPECT_THROW(waitForTask(std::move(discovering)), StateError);
  EXPECT_FALSE(cached("openai"));
}

}  // namespace
}  // namespace app
