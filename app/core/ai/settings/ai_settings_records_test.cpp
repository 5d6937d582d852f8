// The provider and model records, drafts of presets, the editor's checks and official links.
#include <gtest/gtest.h>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/settings/ai_connection_tester.h"
#include "app/core/ai/settings/ai_provider.h"
#include "app/core/ai/settings/ai_provider_codec.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/cloud_official_links.h"

namespace app {
namespace {

using common::Json;

template <typename E>
QStringList names(const CapabilitySet<E>& set) {
  QStringList out;
  for (E v : set) out << capabilityName(v);
  return out;
}

AiModel model(const char* json) { return aiModelFromJson(Json::parse(json)); }

TEST(AiProviderRecord, AnIdAloneReadsWithTheCustomPresetsDefaults) {
  const AiProvider p = aiProviderFromJson(Json{{"id", "p1"}});
  EXPECT_EQ(p.name, "p1");
  EXPECT_EQ(p.baseUrl, "");
  EXPECT_EQ(p.model, "");
  EXPECT_EQ(p.apiFormat, AiApiFormat::chatCompletions);
  EXPECT_TRUE(p.enabled);
  EXPECT_EQ(p.timeoutSeconds, 60);
  EXPECT_TRUE(p.models.empty());
  EXPECT_EQ(p.presetId, "custom-ai");
  EXPECT_EQ(p.regionId, CloudProviderCatalog::customPreset().region);
  EXPECT_EQ(p.capabilities, CloudProviderCatalog::customPreset().capabilities);
  EXPECT_EQ(p.credentialKind, CloudCredentialKind::apiKey);
  EXPECT_FALSE(p.credentialReady);
  EXPECT_EQ(aiProviderFromJson(Json::object()).name, "供应商");
}

TEST(AiProviderRecord, TimeoutsFormatsPresetCapabilitiesAndReadiness) {
  const std::vector<std::pair<Json, std::int64_t>> timeouts{{"45", 45}, {12.9, 12}, {0, 60}, {-5, 60}, {"abc", 60}};
  for (const auto& [value, expected] : timeouts)
    EXPECT_EQ(aiProviderFromJson(Json{{"id", "p"}, {"timeout_seconds", value}}).timeoutSeconds, expected) << value.dump();

  const AiProvider responses = aiProviderFromJson(Json{{"id", "p"}, {"api_format", "openai-responses"}});
  EXPECT_EQ(responses.apiFormat, AiApiFormat::responses);
  EXPECT_EQ(aiProviderToJson(responses)["api_format"], "responses");
  EXPECT_THROW(aiProviderFromJson(Json{{"id", "p"}, {"api_format", 2}}), AiProviderFormatError);

  const CloudProviderPreset& openai = CloudProviderCatalog::forId("openai");
  const AiProvider preset = aiProviderFromJson(Json{{"id", "p"}, {"preset_id", "openai"}, {"capabilities", {"ocr"}}});
  EXPECT_EQ(preset.capabilities, openai.capabilities);
  EXPECT_TRUE(aiProviderFromJson(Json{{"id", "p"}, {"has_key", true}}).credentialReady);
}

TEST(AiProviderRecord, WritesInOrderWithoutHasKeyAndRoundTrips) {
  AiProvider p = aiProviderFromJson(Json::parse(
      R"({"id":"x","name":"X","base_url":"https://a.test/v1","model":"m","has_key":true,"models":[{"id":"m"},{"id":"TextTranslate"},{"id":" "}]})"));
  ASSERT_EQ(p.models.size(), 1u);
  const Json out = aiProviderToJson(p);
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "base_url", "api_format", "model", "enabled", "timeout_seconds",
                                            "models", "preset_id", "region_id", "capabilities", "credential_kind",
                                            "credential_ready"}));
  EXPECT_EQ(aiProviderToJson(aiProviderFromJson(out)), out);
}

TEST(AiModelRecord, CapabilitiesReadDeriveAndWrite) {
  EXPECT_EQ(names(model(R"({"id":"a","input_types":["图片"]})").capabilities()), (QStringList{"textInput", "aiChat", "imageInput"}));
  EXPECT_EQ(names(model(R"({"id":"a","input_types":["文本"],"capabilities":["translation"]})").capabilities()),
            QStringList{"translation"});
  EXPECT_TRUE(model(R"({"id":"a","input_types":["图片"],"capabilities":["translation"]})").capabilities().empty());
  EXPECT_TRUE(model(R"({"id":"a","application_capabilities":null})").applicationCapabilities().empty());

  const AiModel legacy = model(R"({"id":"a","capabilities":["aiChat","textInput","ocr"],"input_types":["文本","图片"]})");
  EXPECT_EQ(names(legacy.applicationCapabilities()), (QStringList{"aiChat", "ocr"}));
  EXPECT_EQ(names(legacy.aiCapabilities()), QStringList{"textInput"});

  const AiModel bare = defaultAiProvider().models.front();
  EXPECT_EQ(names(bare.capabilities()), (QStringList{"textInput", "aiChat"}));
  EXPECT_EQ(names(bare.applicationCapabilities()), QStringList{"aiChat"});
  EXPECT_EQ(names(bare.aiCapabilities()), QStringList{"textInput"});
  const Json written = aiModelToJson(bare);
  EXPECT_EQ(written["capabilities"], Json({"textInput", "aiChat"}));
  EXPECT_EQ(written["application_capabilities"], Json({"aiChat"}));
  EXPECT_EQ(written["ai_capabilities"], Json({"textInput"}));

  EXPECT_EQ(model(R"({"id":"a","input_types":["  ","文本 "]})").inputTypes, QStringList{"文本"});
  // An editor-made model: the flat set is combined from the other two.
  AiModel made;
  made.storedApplicationCapabilities = CloudCapabilities{CloudCapability::ocr};
  made.storedAiCapabilities = AiModelCapabilities{};
  EXPECT_EQ(names(made.capabilities()), (QStringList{"ocr", "imageInput"}));
  const AiModel off = made.copyWith(false);
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.storedCapabilities, made.capabilities());
}

TEST(AiProviderDrafts, PresetsGiveDraftsWithoutOcrOrImageInput) {
  const AiProvider custom = providerFromPreset(CloudProviderCatalog::customPreset(), 42);
  EXPECT_EQ(custom.id, "provider-custom-ai-42");
  EXPECT_EQ(custom.name, "");
  EXPECT_TRUE(custom.models.empty());
  EXPECT_TRUE(custom.enabled);
  EXPECT_EQ(custom.timeoutSeconds, 60);

  for (const CloudProviderPreset& preset : CloudProviderCatalog::presets()) {
    const AiProvider draft = providerFromPreset(preset, 1);
    EXPECT_EQ(draft.name, preset.displayName);
    EXPECT_EQ(draft.model, draft.models.empty() ? QString() : draft.models.front().id);
    EXPECT_EQ(draft.enabled, !needsCloudConsent(draft)) << preset.presetId.toStdString();
    for (const AiModel& m : draft.models) {
      EXPECT_FALSE(m.applicationCapabilities().contains(CloudCapability::ocr));
      EXPECT_FALSE(m.aiCapabilities().contains(AiModelCapability::imageInput));
      EXPECT_FALSE(m.storedCapabilities.has_value());
    }
  }
  EXPECT_FALSE(providerFromPreset(CloudProviderCatalog::forId(kTencentProfessionalOcrPresetId), 1).enabled);
}

TEST(AiProviderDrafts, DiscoveryMergeKeepsKnownModelsAndTheDefault) {
  AiModel kept;
  kept.id = "b";
  kept.name = "mine";
  kept.enabled = false;
  CloudModelDescriptor a{.id = "a", .displayName = "A"};
  CloudModelDescriptor b{.id = "b", .displayName = "B"};
  const std::vector<AiModel> merged = mergeDiscoveredModels({kept}, {a, b});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].id, "a");
  EXPECT_EQ(merged[1].name, "mine");
  EXPECT_FALSE(merged[1].enabled);
  EXPECT_EQ(defaultModelAmong(merged, "b"), "b");
  EXPECT_EQ(defaultModelAmong(merged, "gone"), "a");
  EXPECT_EQ(defaultModelAmong({}, "gone"), "");
}

TEST(AiProviderDrafts, EditorChecksStopAtTheFirstRule) {
  AiProvider draft = providerFromPreset(CloudProviderCatalog::customPreset(), 1);
  draft.name = "Mine";
  draft.baseUrl = "https://api.example.com/v1";
  const CloudProviderPreset& preset = CloudProviderCatalog::customPreset();
  QString key = "sk-1";
  const auto check = [&](const AiProvider& d, bool forTest = false) {
    return validateProviderCredentials(d, preset, [&](const QString&) { return key; }, forTest).value_or(QString());
  };
  EXPECT_EQ(check(draft), "");
  EXPECT_EQ(check(draft, true), "请先添加并选择模型");
  for (const char* url : {"ftp://a.test", "https://user:pw@a.test", "https://", "not a url"}) {
    AiProvider d = draft;
    d.baseUrl = url;
    EXPECT_EQ(check(d), "Base URL 必须是无凭据的 http/https 地址") << url;
  }
  AiProvider plain = draft;
  plain.baseUrl = "http://api.example.com/v1";
  EXPECT_EQ(check(plain), kInsecureKeyUrlMessage);
  plain.baseUrl = "http://127.0.0.1:8080/v1";
  EXPECT_EQ(check(plain), "");
  for (const auto& [timeout, ok] : std::vector<std::pair<int, bool>>{{4, false}, {5, true}, {120, true}, {121, false}}) {
    AiProvider d = draft;
    d.timeoutSeconds = timeout;
    EXPECT_EQ(check(d).isEmpty(), ok) << timeout;
    EXPECT_EQ(!validateAiProviderDraft(d).has_value(), ok) << timeout;
  }
  AiProvider retired = draft;
  AiModel m;
  m.id = "  TextTranslate ";
  retired.models = {m};
  EXPECT_EQ(check(retired), "TextTranslate 已退市，请改用腾讯 TokenHub 模型");
  key.clear();
  EXPECT_EQ(check(draft), "请先填写API Key");
  draft.credentialReady = true;  // a stored key left empty in its field
  EXPECT_EQ(check(draft), "");
}

TEST(AiConnectionTesterForm, EndpointsBodiesAndMessages) {
  EXPECT_EQ(AiConnectionTester::endpoint("https://a.test/v1/", AiApiFormat::chatCompletions).toString(),
            "https://a.test/v1/chat/completions");
  EXPECT_EQ(AiConnectionTester::endpoint("https://a.test/v1///", AiApiFormat::anthropicMessages).toString(),
            "https://a.test/v1/messages");
  for (AiApiFormat f : kAiApiFormats)
    EXPECT_EQ(AiConnectionTester::endpoint(" https://a.test/v1/chat/completions ", f).toString(),
              "https://a.test/v1/chat/completions");
  EXPECT_EQ(AiConnectionTester::endpoint("https://a.test/v1", AiApiFormat::responses).toString(), "https://a.test/v1/responses");
  EXPECT_EQ(AiConnectionTester::requestBody("m", AiApiFormat::chatCompletions),
            R"({"model":"m","messages":[{"role":"user","content":"ping"}],"max_tokens":1})");
  EXPECT_EQ(AiConnectionTester::requestBody("m", AiApiFormat::responses),
            R"({"model":"m","input":"ping","max_output_tokens":1,"store":false})");
  EXPECT_EQ(AiConnectionTester::requestBody("m", AiApiFormat::anthropicMessages),
            R"({"model":"m","max_tokens":1,"messages":[{"role":"user","content":"ping"}]})");
  EXPECT_EQ(AiConnectionTester::responseMessage(R"({"error":{"message":"bad key"}})"), "bad key");
  EXPECT_EQ(AiConnectionTester::responseMessage(R"({"message":"no model"})"), "no model");
  EXPECT_EQ(AiConnectionTester::responseMessage("  "), "供应商返回错误");
  EXPECT_EQ(AiConnectionTester::responseMessage(QByteArray(300, 'x')), QString(240, 'x'));
}

TEST(CloudOfficialLinks, OnlyCatalogAddressesOverHttpsOpen) {
  EXPECT_TRUE(cloudOfficialLinksFor(CloudProviderCatalog::customPreset()).empty());
  const QSet<QString>& allowed = CloudOfficialUrlPolicy::allowedUrls();
  EXPECT_FALSE(allowed.isEmpty());  // the addresses are the catalog's own
  for (const QString& url : allowed) {
    EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
    EXPECT_TRUE(CloudOfficialUrlPolicy::isAllowed(QUrl(url)));
    QString http = url;
    http.replace(0, 5, "http");
    EXPECT_FALSE(CloudOfficialUrlPolicy::isAllowed(QUrl(http)));
    EXPECT_FALSE(CloudOfficialUrlPolicy::isAllowed(QUrl(url + (url.endsWith('/') ? "extra" : "/extra"))));
  }
  for (const CloudProviderPreset& preset : CloudProviderCatalog::presets()) {
    const std::vector<CloudOfficialLink> links = cloudOfficialLinksFor(preset);
    EXPECT_EQ(links.size(), std::size_t(!preset.createKeyUrl.isEmpty()) + !preset.billingUrl.isEmpty() +
                                !preset.documentationUrl.isEmpty());
    for (std::size_t i = 1; i < links.size(); ++i) EXPECT_LT(int(links[i - 1].kind), int(links[i].kind));
  }
}

}  // namespace
}  // namespace app
