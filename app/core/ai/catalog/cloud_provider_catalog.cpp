#include "app/core/ai/catalog/cloud_provider_catalog.h"

#include <optional>

namespace app {

namespace {

using M = CloudModelCapability;
using C = CloudCapability;
using A = AiModelCapability;

const CloudModelCapabilitySet kAllFive{M::textInput, M::imageInput, M::ocr, M::translation, M::aiChat};
const CloudModelCapabilitySet kTextChat{M::textInput, M::aiChat};
const CloudModelCapabilitySet kTextTranslateChat{M::textInput, M::translation, M::aiChat};
const CloudModelCapabilitySet kVisionOcrChat{M::textInput, M::imageInput, M::ocr, M::aiChat};

struct ModelSpec {
  const char* id;
  const char* name;
  CloudModelCapabilitySet caps;
  std::optional<CloudCapabilities> app = std::nullopt;
  std::optional<AiModelCapabilities> ai = std::nullopt;
  std::optional<CloudCapabilities> blockedApp = std::nullopt;
  std::optional<AiModelCapabilities> blockedAi = std::nullopt;
  std::optional<std::int64_t> context = std::nullopt;
  std::optional<std::int64_t> output = std::nullopt;
};

CloudModelDescriptor model(const ModelSpec& s, const QString& source) {
  return CloudModelDescriptor{QString::fromUtf8(s.id), QString::fromUtf8(s.name), s.caps, source, s.context, s.output,
                              s.app, s.ai, s.blockedApp, s.blockedAi};
}

struct PresetSpec {
  const char* id;
  const char* name;
  CloudProviderMarket market;
  const char* region;
  CloudApiFormat format;
  const char* baseUrl;
  CloudCapabilities capabilities;
  CloudModelDiscoveryMode discovery;
  const char* keyUrl;
  const char* billingUrl;
  const char* docsUrl;
  std::vector<ModelSpec> models;
};

CloudProviderPreset preset(const PresetSpec& s) {
  CloudProviderPreset p;
  p.presetId = QString::fromUtf8(s.id);
  p.displayName = QString::fromUtf8(s.name);
  p.region = QString::fromUtf8(s.region);
  p.baseUrl = QString::fromUtf8(s.baseUrl);
  p.apiFormat = s.format;
  p.credentialKind = CloudCredentialKind::apiKey;
  p.credentialFields = {{QStringLiteral("apiKey"), QStringLiteral("API Key"), true, true}};
  p.capabilities = s.capabilities;
  p.createKeyUrl = QString::fromUtf8(s.keyUrl);
  p.billingUrl = QString::fromUtf8(s.billingUrl);
  p.documentationUrl = QString::fromUtf8(s.docsUrl);
  p.modelDiscoveryMode = s.discovery;
  for (const ModelSpec& m : s.models) p.bundledModels.push_back(model(m, p.documentationUrl));
  p.market = s.market;
  return p;
}

const CloudCapabilities kChatOcrTranslate{C::aiChat, C::ocr, C::translation};
const CloudCapabilities kChatOcr{C::aiChat, C::ocr};
const CloudCapabilities kChatTranslate{C::aiChat, C::translation};
const AiModelCapabilities kAiText{A::textInput};
const AiModelCapabilities kAiTextImage{A::textInput, A::imageInput};

std::vector<CloudProviderPreset> buildPresets() {
  using enum CloudProviderMarket;
  using F = CloudApiFormat;
  using D = CloudModelDiscoveryMode;
  const ModelSpec zenSol{"gpt-5.6-sol", "GPT-5.6 Sol", kTextChat, kChatTranslate, kAiText};
  const ModelSpec zenLuna{"gpt-5.6-luna", "GPT-5.6 Luna", kTextChat, kChatTranslate, kAiText};
  const ModelSpec grok{"grok-4.6", "Grok 4.6", kTextChat, kChatTranslate, kAiText};
  const ModelSpec openAi[] = {
      {"gpt-5.6-sol", "GPT-5.6 Sol", kAllFive, kChatOcrTranslate, kAiTextImage, {}, {}, 1050000, 128000},
      {"gpt-5.6-terra", "GPT-5.6 Terra", kAllFive, kChatOcrTranslate, kAiTextImage, {}, {}, 1050000, 128000},
      {"gpt-5.6-luna", "GPT-5.6 Luna", kAllFive, kChatOcrTranslate, kAiTextImage, {}, {}, 1050000, 128000}};
  std::vector<PresetSpec> specs = {
      {"deepseek-cn", "DeepSeek·中国", domestic, "cn", F::openAiChatCompletions, "https://api.deepseek.com",
       kChatOcrTranslate, D::bundled, "https://platform.deepseek.com/api_keys", "https://platform.deepseek.com/top_up",
       "https://api-docs.deepseek.com/",
       {{"deepseek-v4-pro", "DeepSeek V4 Pro", kTextTranslateChat, kChatTranslate,
         AiModelCapabilities{A::textInput, A::toolCalling}, CloudCapabilities{C::ocr}, AiModelCapabilities{A::imageInput}},
        {"deepseek-flash", "DeepSeek-V4.1-Flash", kAllFive, kChatOcrTranslate,
         AiModelCapabilities{A::textInput, A::imageInput, A::toolCalling}}}},
      {"minimax-cn", "MiniMax·中国", domestic, "cn", F::openAiChatCompletions, "https://api.minimaxi.com/v1",
       kChatOcrTranslate, D::bundled, "https://platform.minimaxi.com/user-center/basic-information/interface-key",
       "https://platform.minimaxi.com/user-center/payment/balance", "https://platform.minimaxi.com/document/",
       {{"MiniMax-M3", "MiniMax M3（多模态）", kAllFive, kChatOcrTranslate, kAiTextImage, {}, {}, 1000000},
        {"MiniMax-M2.7", "MiniMax M2.7", kTextTranslateChat, kChatTranslate, kAiText},
        {"MiniMax-M2.7-highspeed", "MiniMax M2.7 Highspeed", kTextTranslateChat, kChatTranslate, kAiText}}},
      {"aliyun-bailian-cn", "阿里云百炼·中国", domestic, "cn-beijing", F::openAiChatCompletions,
       "https://dashscope.aliyuncs.com/compatible-mode/v1", kChatOcr, D::bundled,
       "https://bailian.console.aliyun.com/?tab=model#/api-key", "https://billing-cost.console.aliyun.com/",
       "https://help.aliyun.com/zh/model-studio/",
       {{"qwen-plus", "通义千问 Plus", kTextTranslateChat}, {"qwen-vl-ocr", "通义千问 VL OCR", kVisionOcrChat}}},
      {"volcengine-ark-cn", "火山方舟·中国", domestic, "cn-beijing", F::openAiChatCompletions,
       "https://ark.cn-beijing.volces.com/api/v3", kChatOcrTranslate, D::bundled,
       "https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey", "https://console.volcengine.com/finance/",
       "https://www.volcengine.com/docs/82379",
       {{"doubao-seed-2-1-pro-260915", "Doubao Seed 2.1 Pro", kAllFive}}},
      {"tencent-tokenhub-cn", "腾讯 TokenHub·中国", domestic, "cn", F::openAiChatCompletions,
       "https://tokenhub.tencentmaas.com/v1", kChatOcrTranslate, D::bundled, "https://console.cloud.tencent.com/tokenhub",
       "https://console.cloud.tencent.com/expense/overview", "https://cloud.tencent.com/document/product/1729",
       {{"hy-vision-2.0-instruct", "HY Vision 2.0 Instruct", kVisionOcrChat},
        {"hy-mt2-lite", "Hy-MT2 Lite", kTextTranslateChat}}},
      {"aliyun-bailian-intl", "阿里云百炼·国际", international, "ap-southeast-1", F::openAiChatCompletions,
       "https://dashscope-intl.aliyuncs.com/compatible-mode/v1", kChatOcr, D::bundled,
       "https://modelstudio.console.alibabacloud.com/?tab=model#/api-key", "https://usercenter2-intl.aliyun.com/billing/",
       "https://www.alibabacloud.com/help/en/model-studio/",
       {{"qwen-plus", "Qwen Plus", kTextTranslateChat}, {"qwen-vl-plus", "Qwen VL Plus", kVisionOcrChat}}},
      {"openai", "OpenAI", international, "global", F::openAiResponses, "https://api.openai.com/v1", kChatOcrTranslate,
       D::remote, "https://platform.openai.com/api-keys", "https://platform.openai.com/settings/organization/billing",
       "https://platform.openai.com/docs", {openAi[0], openAi[1], openAi[2]}},
      {"anthropic", "Anthropic Claude", international, "global", F::anthropicMessages, "https://api.anthropic.com/v1",
       kChatOcrTranslate, D::bundled, "https://console.anthropic.com/settings/keys",
       "https://console.anthropic.com/settings/billing", "https://docs.anthropic.com/",
       {{"claude-opus-5", "Claude Opus 5", kAllFive, kChatOcrTranslate, kAiTextImage},
        {"claude-sonnet-5", "Claude Sonnet 5", kAllFive, kChatOcrTranslate, kAiTextImage},
        {"claude-haiku-4-5-20251001", "Claude Haiku 4.5", kAllFive, kChatOcrTranslate, kAiTextImage}}},
      {"google-gemini", "Google Gemini", international, "global", F::openAiChatCompletions,
       "https://generativelanguage.googleapis.com/v1beta/openai/", kChatOcrTranslate, D::remote,
       "https://aistudio.google.com/apikey", "https://aistudio.google.com/usage", "https://ai.google.dev/gemini-api/docs",
       {{"gemini-3.8-flash", "Gemini 3.8 Flash", kAllFive}, {"gemini-3.7-flash", "Gemini 3.7 Flash", kAllFive}}},
      {"xai", "xAI", international, "global", F::openAiChatCompletions, "https://api.x.ai/v1", kChatOcrTranslate,
       D::remote, "https://console.x.ai/", "https://console.x.ai/", "https://docs.x.ai/", {}},
      {"openrouter", "OpenRouter", gateway, "global", F::openAiChatCompletions, "https://openrouter.ai/api/v1",
       kChatOcrTranslate, D::remote, "https://openrouter.ai/settings/keys", "https://openrouter.ai/settings/credits",
       "https://openrouter.ai/docs", {}},
      {"opencode-zen-responses", "OpenCode Zen · Responses", gateway, "global", F::openAiResponses,
       "https://opencode.ai/zen/v1", kChatTranslate, D::bundled, "https://opencode.ai/auth", "https://opencode.ai/auth",
       "https://opencode.ai/docs/zen/", {zenSol, zenLuna}},
      {"opencode-zen-anthropic", "OpenCode Zen · Anthropic", gateway, "global", F::anthropicMessages,
       "https://opencode.ai/zen/v1", kChatTranslate, D::bundled, "https://opencode.ai/auth", "https://opencode.ai/auth",
       "https://opencode.ai/docs/zen/",
       {{"claude-fable-5-1", "Claude Fable 5.1", kTextChat, kChatTranslate, kAiText},
        {"claude-sonnet-5", "Claude Sonnet 5", kTextChat, kChatTranslate, kAiText}}},
      {"opencode-go-chat", "OpenCode Go · Chat", gateway, "global", F::openAiChatCompletions,
       "https://opencode.ai/zen/go/v1", kChatTranslate, D::bundled, "https://opencode.ai/auth", "https://opencode.ai/auth",
       "https://opencode.ai/docs/go/",
       {grok, {"glm-5.3", "GLM-5.3", kTextChat, kChatTranslate, kAiText},
        {"kimi-k3", "Kimi K3", kTextChat, kChatTranslate, kAiText}}},
      {"opencode-go-responses", "OpenCode Go · Responses", gateway, "global", F::openAiResponses,
       "https://opencode.ai/zen/go/v1", kChatTranslate, D::bundled, "https://opencode.ai/auth", "https://opencode.ai/auth",
       "https://opencode.ai/docs/go/", {zenLuna, grok}},
      {"opencode-go-anthropic", "OpenCode Go · Anthropic", gateway, "global", F::anthropicMessages,
       "https://opencode.ai/zen/go/v1", kChatTranslate, D::bundled, "https://opencode.ai/auth", "https://opencode.ai/auth",
       "https://opencode.ai/docs/go/",
       {{"minimax-m3", "MiniMax M3", kTextChat, kChatTranslate, kAiText},
        {"qwen3.8-max", "Qwen3.8 Max", kTextChat, kChatTranslate, kAiText}}},
  };
  std::vector<CloudProviderPreset> presets;
  for (const PresetSpec& s : specs) presets.push_back(preset(s));

  CloudProviderPreset ocr = preset({kTencentProfessionalOcrPresetId, "腾讯云专业 OCR", domestic, "cn", F::tencentCloudApi,
                                    "https://ocr.tencentcloudapi.com", CloudCapabilities{C::ocr}, D::bundled,
                                    "https://console.cloud.tencent.com/cam/capi",
                                    "https://console.cloud.tencent.com/expense/overview",
                                    "https://cloud.tencent.com/document/product/866/34937", {}});
  ocr.credentialKind = CloudCredentialKind::accessKeyPair;
  ocr.credentialFields = {{QStringLiteral("secretId"), QStringLiteral("SecretId"), true, true},
                          {QStringLiteral("secretKey"), QStringLiteral("SecretKey"), true, true}};
  ocr.serviceBaseUrls = {{QStringLiteral("ocr"), ocr.baseUrl}};
  presets.push_back(std::move(ocr));
  return presets;
}

CloudProviderPreset buildCustom() {
  CloudProviderPreset p = preset({kCustomAiPresetId, "自定义 AI 供应商", CloudProviderMarket::international, "custom",
                                  CloudApiFormat::openAiChatCompletions, "", CloudCapabilities{C::aiChat},
                                  CloudModelDiscoveryMode::manual, "", "", "", {}});
  return p;
}

std::optional<QString> successorOf(const QString& id) {
  if (id == QLatin1String("tencent-hunyuan-cn")) return QStringLiteral("tencent-tokenhub-cn");
  if (id == QLatin1String("opencode-zen")) return QStringLiteral("opencode-zen-responses");
  return std::nullopt;
}

std::vector<CloudProviderPreset> ofMarket(CloudProviderMarket market) {
  std::vector<CloudProviderPreset> result;
  for (const CloudProviderPreset& p : CloudProviderCatalog::presets())
    if (p.market == market) result.push_back(p);
  return result;
}

}  // namespace

const std::vector<CloudProviderPreset>& CloudProviderCatalog::presets() {
  static const std::vector<CloudProviderPreset> list = buildPresets();
  return list;
}

const CloudProviderPreset& CloudProviderCatalog::customPreset() {
  static const CloudProviderPreset custom = buildCustom();
  return custom;
}

const CloudProviderPreset& CloudProviderCatalog::forId(const QString& presetId) {
  QString id = presetId.trimmed();
  if (id == QLatin1String(kCustomAiPresetId)) return customPreset();
  if (const auto next = successorOf(id)) id = *next;
  for (const CloudProviderPreset& p : presets())
    if (p.presetId == id) return p;
  return customPreset();
}

QString CloudProviderCatalog::normalizePresetId(const std::optional<QString>& presetId) {
  if (!presetId) return QString::fromLatin1(kCustomAiPresetId);
  const QString id = presetId->trimmed();
  if (const auto next = successorOf(id)) return *next;
  return forId(id).presetId == id ? id : QString::fromLatin1(kCustomAiPresetId);
}

std::vector<CloudProviderPreset> CloudProviderCatalog::domesticPresets() { return ofMarket(CloudProviderMarket::domestic); }
std::vector<CloudProviderPreset> CloudProviderCatalog::internationalPresets() {
  return ofMarket(CloudProviderMarket::international);
}
std::vector<CloudProviderPreset> CloudProviderCatalog::gatewayPresets() { return ofMarket(CloudProviderMarket::gateway); }

}  // namespace app
