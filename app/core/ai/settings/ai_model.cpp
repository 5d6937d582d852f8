#include "app/core/ai/settings/ai_model.h"

#include "app/core/ai/catalog/configured_ai_catalog.h"

namespace app {

using common::Json;

namespace {

Json stringsJson(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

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

AiModel AiModel::fromJson(const Json& object) {
  // Read as the gateway's catalog reads a stored model, without the preset's limits.
  const ConfiguredAiModel stored = ConfiguredAiModel::fromJson(object);
  AiModel m;
  m.id = stored.id;
  m.name = stored.name;
  m.enabled = stored.enabled;
  m.contextWindow = stored.contextWindow;
  m.maxOutputTokens = stored.maxOutputTokens;
  m.inputTypes = stored.inputTypes;
  m.outputTypes = stored.outputTypes;
  m.storedCapabilities = stored.capabilities;
  m.storedApplicationCapabilities = stored.storedApplicationCapabilities;
  m.storedAiCapabilities = stored.storedAiCapabilities;
  return m;
}

Json AiModel::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["enabled"] = enabled;
  out["context_window"] = contextWindow;
  out["max_output_tokens"] = maxOutputTokens;
  out["input_types"] = stringsJson(inputTypes);
  out["output_types"] = stringsJson(outputTypes);
  out["capabilities"] = cloudCapabilityNames(capabilities());
  out["application_capabilities"] = cloudCapabilityNames(applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(aiCapabilities());
  return out;
}

}  // namespace app
