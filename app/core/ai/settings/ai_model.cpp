#include "app/core/ai/settings/ai_model.h"

#include "app/core/ai/catalog/configured_ai_catalog.h"

namespace app {

namespace {

CloudModelCapabilitySet combinedCapabilities(const CloudCapabilities& applications, const AiModelCapabilities& ai) {
  CloudModelCapabilitySet out;
  if (applications.contains(CloudCapability::aiChat)) out.insert(CloudModelCapability::aiChat);
  if (applications.contains(CloudCapability::ocr)) {
    out.insert(CloudModelCapability::ocr);
    out.insert(CloudModelCapability::imageInput);
  }
  if (applications.contains(CloudCapability::translation)) {
    out.insert(CloudModelCapability::translation);
    out.insert(CloudModelCapability::textInput);
  }
  if (ai.contains(AiModelCapability::textInput)) out.insert(CloudModelCapability::textInput);
  if (ai.contains(AiModelCapability::imageInput)) out.insert(CloudModelCapability::imageInput);
  return out;
}

CloudModelCapabilitySet fallbackCapabilities(const QStringList& inputTypes) {
  CloudModelCapabilitySet out{CloudModelCapability::textInput, CloudModelCapability::aiChat};
  for (const QString& type : inputTypes)
    if (looksLikeImage(type)) out.insert(CloudModelCapability::imageInput);
  return out;
}

}  // namespace

CloudModelCapabilitySet AiModel::capabilities() const {
  if (storedCapabilities) return *storedCapabilities;
  if (storedApplicationCapabilities || storedAiCapabilities)
    return combinedCapabilities(storedApplicationCapabilities.value_or(CloudCapabilities{}),
                                storedAiCapabilities.value_or(AiModelCapabilities{}));
  return fallbackCapabilities(inputTypes);
}

CloudCapabilities AiModel::applicationCapabilities() const {
  return storedApplicationCapabilities ? *storedApplicationCapabilities : legacyApplications(capabilities());
}

AiModelCapabilities AiModel::aiCapabilities() const {
  return storedAiCapabilities ? *storedAiCapabilities : legacyAiCapabilities(capabilities());
}

AiModel AiModel::copyWith(bool newEnabled) const {
  AiModel copy = *this;
  copy.enabled = newEnabled;
  copy.storedCapabilities = capabilities();
  copy.storedApplicationCapabilities = applicationCapabilities();
  copy.storedAiCapabilities = aiCapabilities();
  return copy;
}

}  // namespace app
