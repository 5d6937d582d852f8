#include <gtest/gtest.h>

#include <QFile>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"

namespace app {
namespace {

using common::Json;
using M = CloudModelCapability;
using C = CloudCapability;
using A = AiModelCapability;

Json j(const char* text) { return Json::parse(text); }

TEST(CloudCapabilityTest, ParsingAndNormalising) {
  EXPECT_EQ(tryParseCloudCapability(Json(" ocr ")), C::ocr);
  EXPECT_FALSE(tryParseCloudCapability(Json("OCR")));
  EXPECT_FALSE(tryParseCloudCapability(Json(1)));
  EXPECT_EQ(cloudCapabilitiesFromJson(j(R"(["aiChat","nope","aiChat","ocr"])")), (CloudCapabilities{C::aiChat, C::ocr}));
  EXPECT_EQ(cloudCapabilitiesFromJson(Json("aiChat"), {C::translation}), (CloudCapabilities{C::translation}));

  const CloudModelCapabilitySet all{M::ocr, M::translation, M::aiChat};
  EXPECT_EQ(normalizeCloudModelCapabilities(all, {" TEXT ", "图片"}), all);
  EXPECT_EQ(normalizeCloudModelCapabilities(all, {"文本"}), (CloudModelCapabilitySet{M::translation, M::aiChat}));
  EXPECT_EQ(normalizeCloudModelCapabilities(all, {" ", ""}), (CloudModelCapabilitySet{M::aiChat}));
  EXPECT_EQ(normalizeCloudModelCapabilities(all, {"Image input"}), (CloudModelCapabilitySet{M::aiChat}));  // whole words only

  EXPECT_TRUE(legacyAiCapabilities({M::textInput, M::imageInput}).empty());
  EXPECT_EQ(legacyAiCapabilities({M::aiChat, M::imageInput}), (AiModelCapabilities{A::imageInput}));
  EXPECT_EQ(legacyApplications({M::translation, M::aiChat, M::ocr}), (CloudCapabilities{C::aiChat, C::ocr, C::translation}));
  EXPECT_TRUE(isLegacyCloudModelId(" TextTranslate "));
  EXPECT_FALSE(isLegacyCloudModelId("texttranslate2"));
}

TEST(CloudModelDescriptorTest, ReadsLenientlyAndRoundTripsItsEffectiveSets) {
  const CloudModelDescriptor bare = cloudModelDescriptorFromJson(j(R"({"id":" m1 ","context_window":0})"));
  EXPECT_EQ(bare.id, "m1");
  EXPECT_EQ(bare.displayName, "m1");
  EXPECT_FALSE(bare.contextWindow);
  EXPECT_EQ(bare.capabilities, (CloudModelCapabilitySet{M::textInput}));
  EXPECT_TRUE(bare.applicationCapabilities().empty());
  EXPECT_TRUE(bare.aiCapabilities().empty());

  const CloudModelDescriptor derived = cloudModelDescriptorFromJson(
      j(R"({"id":"v","capabilities":["textInput","imageInput","ocr","aiChat"],"context_window":"4096","max_output_tokens":12.9})"));
  EXPECT_EQ(derived.contextWindow, 4096);
  EXPECT_EQ(derived.maxOutputTokens, 12);
  const CloudModelDescriptor back = cloudModelDescriptorFromJson(cloudModelDescriptorToJson(derived));
  EXPECT_EQ(back.declaredApplicationCapabilities, derived.applicationCapabilities());
  EXPECT_EQ(back.declaredAiCapabilities, derived.aiCapabilities());
  EXPECT_EQ(back.blockedApplicationCapabilities, CloudCapabilities{});
  EXPECT_EQ(back.blockedAiCapabilities, AiModelCapabilities{});
  EXPECT_EQ(back.applicationCapabilities(), derived.applicationCapabilities());
  EXPECT_EQ(back.aiCapabilities(), derived.aiCapabilities());
  EXPECT_EQ(cloudModelDescriptorToJson(back), cloudModelDescriptorToJson(derived));
  EXPECT_EQ(cloudModelDescriptorToJson(derived, CloudModelCatalogSource::remote)["source"], "remote");
}

TEST(CloudProviderCatalogTest, LookupsAndGroups) {
  EXPECT_EQ(CloudProviderCatalog::presets().size(), 17u);
  EXPECT_EQ(CloudProviderCatalog::forId(" deepseek-cn ").presetId, "deepseek-cn");
  EXPECT_EQ(CloudProviderCatalog::forId("DEEPSEEK-CN").presetId, "custom-ai");
  EXPECT_EQ(CloudProviderCatalog::forId("tencent-hunyuan-cn").presetId, "tencent-tokenhub-cn");
  EXPECT_EQ(presetIdFromJson(Json("tencent-hunyuan-cn")), "tencent-tokenhub-cn");
  EXPECT_EQ(presetIdFromJson(Json("opencode-zen")), "opencode-zen-responses");
  for (const Json& odd : {Json(3), Json(), Json(""), Json("nobody")})
    EXPECT_EQ(presetIdFromJson(odd), "custom-ai") << odd.dump();

  QStringList gateway;
  for (const CloudProviderPreset& p : CloudProviderCatalog::gatewayPresets()) gateway << p.presetId;
  EXPECT_EQ(gateway, (QStringList{"openrouter", "opencode-zen-responses", "opencode-zen-anthropic", "opencode-go-chat",
                                  "opencode-go-responses", "opencode-go-anthropic"}));
  EXPECT_EQ(CloudProviderCatalog::domesticPresets().back().presetId, "tencent-cloud-professional-cn");
  EXPECT_EQ(parseCloudCredentialKind(Json("accessKeyPair")), CloudCredentialKind::accessKeyPair);
  EXPECT_EQ(parseCloudCredentialKind(Json("access_key_pair")), CloudCredentialKind::apiKey);
  EXPECT_EQ(parseCloudCredentialKind(Json()), CloudCredentialKind::apiKey);

  const Json custom = cloudProviderPresetToJson(CloudProviderCatalog::customPreset());
  EXPECT_FALSE(custom.contains("service_base_urls"));
  EXPECT_TRUE(custom["bundled_models"].empty());
  EXPECT_EQ(custom["create_key_url"], "");
  const Json ocr = cloudProviderPresetToJson(CloudProviderCatalog::forId("tencent-cloud-professional-cn"));
  EXPECT_EQ(ocr["service_base_urls"].size(), 1u);
  EXPECT_TRUE(ocr["service_base_urls"].contains("ocr"));
  EXPECT_EQ(ocr["credential_fields"][1], j(R"({"id":"secretKey","label":"SecretKey","secret":true,"required":true})"));
  for (const CloudProviderPreset& p : CloudProviderCatalog::presets())
    EXPECT_TRUE(p.baseUrl.startsWith("https://")) << p.presetId.toStdString();
}

TEST(ConfiguredAiProviderTest, BareProviderAndFieldFallbacks) {
  const ConfiguredAiProvider p = configuredAiProviderFromJson(j(R"({"id":"p1"})"));
  EXPECT_EQ(p.name, "p1");
  EXPECT_EQ(p.baseUrl, "");
  EXPECT_EQ(p.apiFormat, ConfiguredAiApiFormat::chatCompletions);
  EXPECT_TRUE(p.models.empty());
  EXPECT_EQ(p.timeoutSeconds, 60);
  EXPECT_TRUE(p.enabled);
  EXPECT_FALSE(p.hasKey);
  EXPECT_EQ(p.presetId, "custom-ai");
  EXPECT_EQ(p.regionId, "custom");
  EXPECT_EQ(p.capabilities, (CloudCapabilities{C::aiChat}));
  EXPECT_EQ(p.credentialKind, CloudCredentialKind::apiKey);
  EXPECT_FALSE(p.credentialReady);

  const std::pair<const char*, std::int64_t> timeouts[] = {
      {R"("0")", 60}, {"-5", 60}, {R"("abc")", 60}, {"12.9", 12}, {R"("30")", 30}};
  for (const auto& [value, expected] : timeouts)
    EXPECT_EQ(configuredAiProviderFromJson(j((std::string(R"({"id":"p","timeout_seconds":)") + value + "}").c_str()))
                  .timeoutSeconds,
              expected)
        << value;

  EXPECT_EQ(configuredAiProviderFromJson(j(R"({"id":"p","preset_id":"deepseek-cn","capabilities":["ocr"]})")).capabilities,
            (CloudCapabilities{C::aiChat, C::ocr, C::translation}));
  EXPECT_EQ(configuredAiProviderFromJson(j(R"({"id":"p","capabilities":["ocr"]})")).capabilities, (CloudCapabilities{C::ocr}));
  EXPECT_EQ(configuredAiProviderFromJson(j(R"({"id":"p","capabilities":"ocr"})")).capabilities, (CloudCapabilities{C::aiChat}));
  EXPECT_TRUE(configuredAiProviderFromJson(j(R"({"id":"p","has_key":true,"credential_ready":false})")).credentialReady);
  EXPECT_EQ(configuredAiProviderFromJson(j(R"({"id":"p","api_format":"openai-responses"})")).apiFormat,
            ConfiguredAiApiFormat::responses);
  EXPECT_EQ(configuredAiProviderFromJson(j(R"({"id":"p","preset_id":"tencent-cloud-professional-cn"})")).credentialKind,
            CloudCredentialKind::accessKeyPair);
}

TEST(ConfiguredAiProviderTest, ModelsFromStorageAndDefaults) {
  const ConfiguredAiProvider fallback = configuredAiProviderFromJson(j(R"({"id":"p","models":[],"model":"m1"})"));
  ASSERT_EQ(fallback.models.size(), 1u);
  EXPECT_EQ(fallback.models[0].contextWindow, 1000000);
  EXPECT_EQ(fallback.models[0].maxOutputTokens, 128000);
  EXPECT_EQ(fallback.models[0].applicationCapabilities(), (CloudCapabilities{C::aiChat}));
  EXPECT_EQ(fallback.models[0].aiCapabilities(), (AiModelCapabilities{A::textInput}));
  EXPECT_TRUE(configuredAiProviderFromJson(j(R"({"id":"p","model":" TextTranslate "})")).models.empty());
  EXPECT_TRUE(configuredAiProviderFromJson(j(R"({"id":"p","model":"","models":[{"id":"texttranslate"},{"id":""}]})"))
                  .models.empty());

  const ConfiguredAiProvider deepseek = configuredAiProviderFromJson(j(
      R"({"id":"d","preset_id":"deepseek-cn","models":[{"id":"deepseek-v4-pro","input_types":["image"],"ai_capabilities":["textInput"]}]})"));
  ASSERT_EQ(deepseek.models.size(), 1u);
  const ConfiguredAiModel& pro = deepseek.models[0];
  EXPECT_EQ(pro.aiCapabilities(), (AiModelCapabilities{A::textInput, A::toolCalling}));
  EXPECT_EQ(pro.blockedApplicationCapabilities, (CloudCapabilities{C::ocr}));
  EXPECT_EQ(pro.blockedAiCapabilities, (AiModelCapabilities{A::imageInput}));
  EXPECT_TRUE(pro.supportsToolCalling());
  EXPECT_FALSE(pro.supportsImageChat());

  // Image chat: declared by capability, by an exact input type, or by the fallback's looksLikeImage.
  struct Case {
    const char* model;
    bool imageChat;
  };
  const Case cases[] = {
      {R"({"id":"a","capabilities":["textInput","aiChat"],"input_types":["Image input"]})", false},
      {R"({"id":"a","capabilities":["textInput","aiChat"],"input_types":["image"]})", true},
      {R"({"id":"a","capabilities":["textInput","aiChat"],"input_types":["图片"]})", true},
      {R"({"id":"a","input_types":["Image input"]})", true},
  };
  for (const Case& c : cases) EXPECT_EQ(configuredAiModelFromJson(j(c.model)).supportsImageChat(), c.imageChat) << c.model;

  EXPECT_EQ(configuredAiModelFromJson(j(R"({"id":"a","capabilities":["textInput","translation","ocr","aiChat"]})")).capabilities,
            (CloudModelCapabilitySet{M::textInput, M::translation, M::aiChat}));
  EXPECT_EQ(configuredAiModelFromJson(j(R"({"id":"a","input_types":["图片"],"capabilities":["imageInput","translation"]})"))
                .capabilities,
            (CloudModelCapabilitySet{M::imageInput}));

  const ConfiguredAiProvider disabled =
      configuredAiProviderFromJson(j(R"({"id":"p","models":[{"id":"m","enabled":false}]})"));
  EXPECT_EQ(disabled.modelById("m"), nullptr);
}

TEST(ConfiguredAiCatalogTest, OddCatalogReadsEmpty) {
  const ConfiguredAiCatalog catalog = configuredAiCatalogFromJson(j(R"({"providers":{"id":"p"},"active_provider_id":4})"));
  EXPECT_TRUE(catalog.providers.empty());
  EXPECT_EQ(catalog.activeProviderId, "");
  const ConfiguredAiCatalog kept = configuredAiCatalogFromJson(j(R"({"providers":[1,{"id":""},{"id":"p"}]})"));
  EXPECT_EQ(kept.providers.size(), 2u);  // empty ids stay in this form
}

// Every getter of every model answers the same after the catalog crossed windows as JSON.
TEST(ConfiguredAiCatalogTest, ToJsonThenFromJsonKeepsEveryGetter) {
  const Json stored = j(R"({"providers":[
    {"id":"d","preset_id":"deepseek-cn","models":[{"id":"deepseek-v4-pro","input_types":["image"]},{"id":"deepseek-flash"},
      {"id":"own","capabilities":["textInput","imageInput","ocr","translation","aiChat"],"input_types":["文本","图片"]}]},
    {"id":"c","name":null,"models":[{"id":"x","input_types":["Image input"],"enabled":false},{"id":"y","ai_capabilities":"no"},
      {"id":"z","application_capabilities":["ocr"],"ai_capabilities":["imageInput","toolCalling"],"input_types":["image"]}]},
    {"id":"o","preset_id":"openai","api_format":"responses","model":"gpt-5.6-sol","has_key":true}],
    "active_provider_id":"d"})");
  const ConfiguredAiCatalog first = configuredAiCatalogFromJson(stored);
  const ConfiguredAiCatalog second = configuredAiCatalogFromJson(configuredAiCatalogToJson(first));
  ASSERT_EQ(second.providers.size(), first.providers.size());
  EXPECT_EQ(second.activeProviderId, "d");
  EXPECT_EQ(configuredAiCatalogToJson(second), configuredAiCatalogToJson(first));
  for (size_t p = 0; p < first.providers.size(); ++p) {
    const ConfiguredAiProvider& a = first.providers[p];
    const ConfiguredAiProvider& b = second.providers[p];
    EXPECT_EQ(b.capabilities, a.capabilities);
    EXPECT_EQ(b.credentialReady, a.credentialReady);
    EXPECT_EQ(b.regionId, a.regionId);
    ASSERT_EQ(b.models.size(), a.models.size());
    for (size_t m = 0; m < a.models.size(); ++m) {
      const ConfiguredAiModel& x = a.models[m];
      const ConfiguredAiModel& y = b.models[m];
      SCOPED_TRACE(x.id.toStdString());
      EXPECT_EQ(y.applicationCapabilities(), x.applicationCapabilities());
      EXPECT_EQ(y.aiCapabilities(), x.aiCapabilities());
      EXPECT_EQ(y.capabilities, x.capabilities);
      EXPECT_EQ(y.blockedApplicationCapabilities, x.blockedApplicationCapabilities);
      EXPECT_EQ(y.blockedAiCapabilities, x.blockedAiCapabilities);
      EXPECT_EQ(y.supportsTextChat(), x.supportsTextChat());
      EXPECT_EQ(y.supportsImageChat(), x.supportsImageChat());
      EXPECT_EQ(y.supportsToolCalling(), x.supportsToolCalling());
      EXPECT_EQ(y.supportsTranslation(), x.supportsTranslation());
      EXPECT_EQ(y.supportsOcr(), x.supportsOcr());
    }
  }
  EXPECT_TRUE(first.providers[0].models[1].supportsToolCalling());
  EXPECT_TRUE(first.providers[0].models[2].supportsOcr());
  EXPECT_FALSE(first.providers[0].models[0].supportsOcr());  // blocked by the preset
}

TEST(ConfiguredAiCatalogTest, GoldenProviderRoundTripsByteEqual) {
  QFile file(QStringLiteral(AI_CATALOG_TESTDATA "/golden_provider.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string golden = file.readAll().trimmed().toStdString();
  const ConfiguredAiProvider provider = configuredAiProviderFromJson(Json::parse(golden));
  EXPECT_EQ(common::writeJson(configuredAiProviderToJson(provider)), golden);
  EXPECT_EQ(common::writeJson(configuredAiProviderToJson(configuredAiProviderFromJson(configuredAiProviderToJson(provider)))), golden);
}

}  // namespace
}  // namespace app
