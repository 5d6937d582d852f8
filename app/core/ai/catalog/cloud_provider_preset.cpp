#include "app/core/ai/catalog/cloud_provider_preset.h"

namespace app {

QString wireName(CloudProviderMarket value) {
  switch (value) {
    case CloudProviderMarket::domestic: return QStringLiteral("domestic");
    case CloudProviderMarket::international: return QStringLiteral("international");
    case CloudProviderMarket::gateway: return QStringLiteral("gateway");
  }
  return {};
}

QString wireName(CloudApiFormat value) {
  switch (value) {
    case CloudApiFormat::openAiChatCompletions: return QStringLiteral("openai-chat-completions");
    case CloudApiFormat::openAiResponses: return QStringLiteral("openai-responses");
    case CloudApiFormat::anthropicMessages: return QStringLiteral("anthropic-messages");
    case CloudApiFormat::tencentCloudApi: return QStringLiteral("tencent-cloud-api");
  }
  return {};
}

QString wireName(CloudCredentialKind value) {
  return value == CloudCredentialKind::accessKeyPair ? QStringLiteral("accessKeyPair") : QStringLiteral("apiKey");
}

QString wireName(CloudModelDiscoveryMode value) {
  switch (value) {
    case CloudModelDiscoveryMode::remote: return QStringLiteral("remote");
    case CloudModelDiscoveryMode::bundled: return QStringLiteral("bundled");
    case CloudModelDiscoveryMode::manual: return QStringLiteral("manual");
  }
  return {};
}

const CloudModelDescriptor* CloudProviderPreset::bundledModel(const QString& modelId) const {
  for (const CloudModelDescriptor& model : bundledModels)
    if (model.id == modelId) return &model;
  return nullptr;
}

}  // namespace app
