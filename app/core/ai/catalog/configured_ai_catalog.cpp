#include "app/core/ai/catalog/configured_ai_catalog.h"

namespace app {

namespace {

bool declaresImageType(const QStringList& types) {
  for (const QString& type : types) {
    if (type.trimmed().toLower() == QLatin1String("image") || type == QStringLiteral("图片")) return true;
  }
  return false;
}

}  // namespace

QString wireName(ConfiguredAiApiFormat value) {
  switch (value) {
    case ConfiguredAiApiFormat::chatCompletions: return QStringLiteral("chat-completions");
    case ConfiguredAiApiFormat::responses: return QStringLiteral("responses");
    case ConfiguredAiApiFormat::anthropicMessages: return QStringLiteral("anthropic-messages");
  }
  return {};
}

bool looksLikeImage(const QString& text) {
  return text.toLower().contains(QLatin1String("image")) || text.contains(QStringLiteral("图片"));
}

CloudCapabilities ConfiguredAiModel::applicationCapabilities() const {
  return storedApplicationCapabilities ? *storedApplicationCapabilities : legacyApplications(capabilities);
}

AiModelCapabilities ConfiguredAiModel::aiCapabilities() const {
  return storedAiCapabilities ? *storedAiCapabilities : legacyAiCapabilities(capabilities);
}

bool ConfiguredAiModel::supportsTextChat() const {
  return enabled && applicationCapabilities().contains(CloudCapability::aiChat) &&
         aiCapabilities().contains(AiModelCapability::textInput);
}

bool ConfiguredAiModel::supportsImageChat() const {
  if (!supportsTextChat() || blockedAiCapabilities.contains(AiModelCapability::imageInput)) return false;
  return aiCapabilities().contains(AiModelCapability::imageInput) || capabilities.contains(CloudModelCapability::imageInput) ||
         declaresImageType(inputTypes);
}

bool ConfiguredAiModel::supportsToolCalling() const {
  return enabled && applicationCapabilities().contains(CloudCapability::aiChat) &&
         aiCapabilities().contains(AiModelCapability::toolCalling) &&
         !blockedAiCapabilities.contains(AiModelCapability::toolCalling);
}

bool ConfiguredAiModel::supportsTranslation() const {
  return enabled && applicationCapabilities().contains(CloudCapability::translation);
}

bool ConfiguredAiModel::supportsOcr() const {
  if (!enabled || blockedApplicationCapabilities.contains(CloudCapability::ocr) ||
      blockedAiCapabilities.contains(AiModelCapability::imageInput) || !applicationCapabilities().contains(CloudCapability::ocr))
    return false;
  if (capabilities.contains(CloudModelCapability::imageInput) || aiCapabilities().contains(AiModelCapability::imageInput))
    return true;
  for (const QString& type : inputTypes)
    if (looksLikeImage(type)) return true;
  return false;
}

ConfiguredAiModel applyOfficialModelCapabilities(const ConfiguredAiModel& model, const CloudModelDescriptor* descriptor) {
  if (!descriptor || !descriptor->aiCapabilities().contains(AiModelCapability::toolCalling)) return model;
  if (model.aiCapabilities().contains(AiModelCapability::toolCalling)) return model;
  ConfiguredAiModel copy = model;
  copy.storedApplicationCapabilities = model.applicationCapabilities();
  AiModelCapabilities ai = model.aiCapabilities();
  ai.insert(AiModelCapability::toolCalling);
  copy.storedAiCapabilities = std::move(ai);
  return copy;
}

const ConfiguredAiModel* ConfiguredAiProvider::modelById(const QString& modelId) const {
  for (const ConfiguredAiModel& m : models)
    if (m.id == modelId && m.enabled) return &m;
  return nullptr;
}

const ConfiguredAiProvider* ConfiguredAiCatalog::providerById(const QString& providerId) const {
  for (const ConfiguredAiProvider& p : providers)
    if (p.id == providerId) return &p;
  return nullptr;
}

}  // namespace app
