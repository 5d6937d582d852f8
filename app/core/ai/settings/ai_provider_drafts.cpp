#include "app/core/ai/settings/ai_provider_drafts.h"

#include <QUrl>

#include <map>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/settings/ai_settings_controller.h"

namespace app {

AiModel aiModelFromDescriptor(const CloudModelDescriptor& descriptor) {
  AiModel m;
  m.id = descriptor.id;
  m.name = descriptor.displayName;
  m.contextWindow = descriptor.contextWindow.value_or(1000000);
  m.maxOutputTokens = descriptor.maxOutputTokens.value_or(128000);
  CloudCapabilities applications = descriptor.applicationCapabilities();
  applications.remove(CloudCapability::ocr);
  AiModelCapabilities ai = descriptor.aiCapabilities();
  ai.remove(AiModelCapability::imageInput);
  m.inputTypes.clear();
  if (applications.contains(CloudCapability::translation) || ai.contains(AiModelCapability::textInput))
    m.inputTypes << QStringLiteral("文本");
  m.storedApplicationCapabilities = std::move(applications);
  m.storedAiCapabilities = std::move(ai);
  return m;
}

AiProvider providerFromPreset(const CloudProviderPreset& preset, std::int64_t nowMicros) {
  AiProvider p;
  for (const CloudModelDescriptor& d : preset.bundledModels) p.models.push_back(aiModelFromDescriptor(d));
  p.id = QStringLiteral("provider-%1-%2").arg(preset.presetId).arg(nowMicros);
  p.name = preset.displayName == QStringLiteral("自定义 AI 供应商") ? QString() : preset.displayName;
  p.baseUrl = preset.baseUrl;
  p.apiFormat = preset.apiFormat == CloudApiFormat::anthropicMessages ? AiApiFormat::anthropicMessages
                : preset.apiFormat == CloudApiFormat::openAiResponses ? AiApiFormat::responses
                                                                      : AiApiFormat::chatCompletions;
  p.model = p.models.empty() ? QString() : p.models.front().id;
  p.timeoutSeconds = 60;
  p.presetId = preset.presetId;
  p.regionId = preset.region;
  p.capabilities = preset.capabilities;
  p.credentialKind = preset.credentialKind;
  p.enabled = !needsCloudConsent(p);
  return p;
}

std::vector<AiModel> mergeDiscoveredModels(const std::vector<AiModel>& draft,
                                           const std::vector<CloudModelDescriptor>& discovered) {
  std::map<QString, const AiModel*> byId;
  for (const AiModel& m : draft) byId[m.id] = &m;
  std::vector<AiModel> out;
  for (const CloudModelDescriptor& d : discovered) {
    const auto it = byId.find(d.id);
    out.push_back(it != byId.end() ? *it->second : aiModelFromDescriptor(d));
  }
  return out;
}

QString defaultModelAmong(const std::vector<AiModel>& models, const QString& current) {
  for (const AiModel& m : models)
    if (m.id == current) return current;
  return models.empty() ? QString() : models.front().id;
}

bool isProfessionalOcr(const AiProvider& provider) {
  return provider.presetId == QLatin1String(kTencentProfessionalOcrPresetId);
}

bool needsCloudConsent(const AiProvider& provider) {
  if (isProfessionalOcr(provider)) return true;
  for (const AiModel& m : provider.models) {
    const CloudCapabilities uses = m.applicationCapabilities();
    if (uses.contains(CloudCapability::ocr) || uses.contains(CloudCapability::translation)) return true;
  }
  return false;
}

CloudCapabilities configuredApplications(const AiProvider& provider) {
  if (isProfessionalOcr(provider)) return {CloudCapability::ocr};
  CloudCapabilities out;
  for (const AiModel& m : provider.models)
    if (m.enabled)
      for (CloudCapability c : m.applicationCapabilities()) out.insert(c);
  return out;
}

std::optional<QString> validateProviderCredentials(const AiProvider& draft, const CloudProviderPreset& preset,
                                                   const std::function<QString(const QString& fieldId)>& credentialValue,
                                                   bool forTest) {
  const bool professional = isProfessionalOcr(draft);
  if (!professional) {
    const QUrl url(draft.baseUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty())
      return QStringLiteral("Base URL 必须是无凭据的 http/https 地址");
  }
  if (draft.name.trimmed().isEmpty()) return QStringLiteral("名称不能为空");
  if (draft.timeoutSeconds < 5 || draft.timeoutSeconds > 120) return QStringLiteral("超时时间必须在 5-120 秒之间");
  for (const AiModel& m : draft.models)
    if (isLegacyCloudModelId(m.id)) return QStringLiteral("TextTranslate 已退市，请改用腾讯 TokenHub 模型");
  bool anyCredential = false;
  for (const CloudCredentialField& field : preset.credentialFields) {
    const bool present = !credentialValue(field.id).isEmpty();
    anyCredential = anyCredential || present;
    if (!present && !draft.credentialReady) return QStringLiteral("请先填写") + field.label;
  }
  if (!professional && (anyCredential || draft.credentialReady) && !isKeySafeBaseUrl(draft.baseUrl))
    return QString::fromUtf8(kInsecureKeyUrlMessage);
  if (forTest && !professional && draft.models.empty()) return QStringLiteral("请先添加并选择模型");
  return std::nullopt;
}

const AiModel* connectionTestModel(const AiProvider& draft) {
  for (const AiModel& m : draft.models)
    if (m.enabled && m.applicationCapabilities().contains(CloudCapability::aiChat)) return &m;
  for (const AiModel& m : draft.models)
    if (m.enabled) return &m;
  return nullptr;
}

QString discoveryFormatName(AiApiFormat format) {
  switch (format) {
    case AiApiFormat::responses: return QStringLiteral("openai-responses");
    case AiApiFormat::anthropicMessages: return QStringLiteral("anthropic-messages");
    case AiApiFormat::chatCompletions: break;
  }
  return QStringLiteral("openai-chat-completions");
}

}  // namespace app
