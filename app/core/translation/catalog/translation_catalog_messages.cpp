#include "app/core/translation/catalog/translation_catalog_messages.h"

#include <QStringList>

#include <algorithm>

namespace app {

using common::Json;

namespace {

Json sortedList(QStringList items) {
  std::sort(items.begin(), items.end());
  Json list = Json::array();
  for (const QString& item : items) list.push_back(item.toStdString());
  return list;
}

}  // namespace

Json encodeTranslationDecodingConfig(const TranslationDecodingConfig& config) {
  return Json{{"temperature", config.temperature},
              {"topP", config.topP},
              {"topK", config.topK},
              {"repetitionPenalty", config.repetitionPenalty},
              {"repeatLastN", config.repeatLastN},
              {"seed", config.seed}};
}

Json encodeTranslationLanguageOption(const TranslationLanguageOption& option) {
  return Json{{"code", option.code.toStdString()},
              {"label", option.label.toStdString()},
              {"promptCode", option.promptCode.toStdString()},
              {"promptName", option.promptName.toStdString()}};
}

Json encodeTranslationArtifact(const TranslationArtifactMetadata& artifact) {
  return Json{{"artifactId", artifact.artifactId.toStdString()},
              {"revision", artifact.revision.toStdString()},
              {"sha256", artifact.sha256.toStdString()},
              {"bytes", artifact.bytes},
              {"license", artifact.license.toStdString()},
              {"windowsReleaseEvidence", artifact.windowsReleaseEvidence.toStdString()},
              {"inputOutputContract", artifact.inputOutputContract.toStdString()},
              {"internationalUrl", artifact.internationalUrl.toStdString()},
              {"chinaUrl", artifact.chinaUrl.toStdString()}};
}

Json encodeTranslationCapabilities(const TranslationModelCapabilities& capabilities) {
  Json languages = Json::array();
  for (const TranslationLanguageOption& option : capabilities.languages())
    languages.push_back(encodeTranslationLanguageOption(option));
  return Json{{"modelId", capabilities.modelId().toStdString()},
              {"promptFamily", translationPromptFamilyName(capabilities.promptFamily()).toStdString()},
              {"languages", languages},
              {"sourceCodes", sortedList(capabilities.sourceCodes().values())},
              {"targetCodes", sortedList(capabilities.targetCodes().values())},
              {"anyToAny", true},
              {"explicitDirections", Json::array()},
              {"officialSource", capabilities.officialSource().toStdString()},
              {"officialVersion", capabilities.officialVersion().toStdString()},
              {"officialLanguageCount", capabilities.officialLanguageCount()}};
}

Json encodeTranslationModelSpec(const TranslationModelSpec& spec) {
  QStringList backends;
  for (InferencePlanBackend backend : spec.supportedBackends()) backends << wireName(backend);
  const std::optional<TranslationArtifactMetadata>& artifact = spec.artifact();
  Json json = Json{
      {"profile", translationProfileName(spec.profile()).toStdString()},
      {"modelId", spec.modelId().toStdString()},
      {"displayName", spec.displayName().toStdString()},
      {"subtitle", spec.subtitle().toStdString()},
      {"backend", translationBackendName(spec.backend()).toStdString()},
      {"sourceRepo", spec.sourceRepo().toStdString()},
      {"revision", spec.revision().toStdString()},
      {"quantization", spec.quantization().toStdString()},
      {"supportedLanguages", sortedList(spec.supportedLanguages().values())},
      {"contextTokens", spec.contextTokens()},
      {"maxNewTokens", spec.maxNewTokens()},
      {"fullSupportedLanguages", sortedList(spec.fullSupportedLanguages().values())},
      {"promptFamily", translationPromptFamilyName(spec.promptFamily()).toStdString()},
      {"decodingConfig", encodeTranslationDecodingConfig(spec.decodingConfig())},
      {"interactiveEligible", spec.interactiveEligible()},
      {"qualityGatePassed", spec.qualityGatePassed()},
      {"supportedBackends", sortedList(backends)},
      {"preferredBackend", wireName(spec.preferredBackend()).toStdString()},
      {"experimental", spec.experimental()},
      {"expectedLatencyClass", spec.expectedLatencyClass().toStdString()},
      {"estimatedDiskBytes", artifact ? artifact->bytes : qint64(0)},
      {"minimumRamBytes", spec.minimumRamBytes()},
      {"longTextRecommended", spec.longTextRecommended()},
  };
  if (artifact) json["artifact"] = encodeTranslationArtifact(*artifact);
  return json;
}

}  // namespace app
