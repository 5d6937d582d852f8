#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_model_descriptor.h"

namespace app {

enum class CloudProviderMarket { domestic, international, gateway };
enum class CloudApiFormat { openAiChatCompletions, openAiResponses, anthropicMessages, tencentCloudApi };
enum class CloudCredentialKind { apiKey, accessKeyPair };
enum class CloudModelDiscoveryMode { remote, bundled, manual };

QString wireName(CloudProviderMarket value);
QString wireName(CloudApiFormat value);
QString wireName(CloudCredentialKind value);
QString wireName(CloudModelDiscoveryMode value);

// One credential input of a preset.
struct CloudCredentialField {
  QString id;
  QString label;
  bool secret = true;
  bool required = true;
};

// A built-in provider: how to talk to it, which credentials it needs, what it may serve.
struct CloudProviderPreset {
  QString presetId;
  QString displayName;
  QString region;
  QString baseUrl;
  CloudApiFormat apiFormat = CloudApiFormat::openAiChatCompletions;
  CloudCredentialKind credentialKind = CloudCredentialKind::apiKey;
  std::vector<CloudCredentialField> credentialFields;
  CloudCapabilities capabilities;
  QString createKeyUrl;
  QString billingUrl;
  QString documentationUrl;
  CloudModelDiscoveryMode modelDiscoveryMode = CloudModelDiscoveryMode::bundled;
  std::vector<CloudModelDescriptor> bundledModels;
  CloudProviderMarket market = CloudProviderMarket::international;
  std::map<QString, QString> serviceBaseUrls;

  // The first built-in model with this id, or nullptr.
  const CloudModelDescriptor* bundledModel(const QString& modelId) const;
};

}  // namespace app
