#include "app/features/translation/translation_picker_cards.h"

#include <QUrl>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_presentation.h"
#include "common/json_fields.h"

namespace app {

using common::Json;
using common::textOf;

namespace {

constexpr const char* kLightModelId = "translation/core/small100-int8";
const QString kTextUpload = QStringLiteral("会上传文本；首次调用前需要确认，可能产生费用。");

std::optional<QString> nonBlank(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

bool listsText(const Json* list, const QString& value) {
  if (!list) return false;
  for (const Json& entry : *list)
    if (entry.is_string() && QString::fromStdString(entry.get<std::string>()) == value) return true;
  return false;
}

// The row's models usable for translation, copied.
std::vector<Json> translationModels(const Json& row) {
  std::vector<Json> out;
  const auto models = row.find("models");
  if (models == row.end() || !models->is_array()) return out;
  for (const Json& model : *models) {
    if (!model.is_object()) continue;
    const auto flag = model.find("supportsTranslation");
    const bool fit = flag != model.end() && flag->is_boolean()
                         ? flag->get<bool>()
                         : listsText(common::arrayOf(model, "capabilities"), capabilityName(CloudCapability::translation));
    if (fit) out.push_back(model);
  }
  return out;
}

std::optional<QString> modelDisplayName(const Json& model) {
  if (auto name = nonBlank(textOf(model, "name"))) return name;
  return nonBlank(textOf(model, "id"));
}

QString providerName(const Json& row, const QString& fallback) { return nonBlank(textOf(row, "providerName")).value_or(fallback); }

bool supportsSmartTranslation(const Json& row) {
  return row.value("enabled", Json()) != Json(false) && common::isTrue(row, "credentialReady") &&
         textOf(row, "presetId") != QLatin1String(kTokenHubPresetId) &&
         listsText(common::arrayOf(row, "capabilities"), capabilityName(CloudCapability::aiChat)) &&
         !translationModels(row).empty();
}

std::optional<QString> providerIdOf(const Json& row) { return nonBlank(textOf(row, "providerId")); }

UnifiedModelActionState actionStateOf(const TranslationModelState* entry) {
  if (!entry) return UnifiedModelActionState::notInstalled;
  if (entry->downloadState == QLatin1String("downloading")) return UnifiedModelActionState::downloading;
  if (entry->downloadState == QLatin1String("uninstalling")) return UnifiedModelActionState::uninstalling;
  if (entry->downloadState == QLatin1String("failed")) return UnifiedModelActionState::failed;
  return entry->installed ? UnifiedModelActionState::installed : UnifiedModelActionState::notInstalled;
}

UnifiedModelCardData localCard(const TranslationModelSpec& spec, const TranslationState& state) {
  UnifiedModelCardData card;
  card.cardId = spec.modelId();
  const bool light = spec.modelId() == QLatin1String(kLightModelId);
  card.title = light ? QStringLiteral("轻量翻译") : TranslationModelPresentation::forModelId(spec.modelId()).title;
  card.subtitle = light ? QStringLiteral("本地模型 · 轻量 · 586 MB · 13 种语言") : TranslationModelPresentation::metaFor(spec);
  card.category = spec.profile() == TranslationQualityProfile::professional ? UnifiedModelCategory::professional
                                                                             : UnifiedModelCategory::regular;
  const auto found = state.modelStates.find(spec.modelId());
  const TranslationModelState* entry = found == state.modelStates.end() ? nullptr : &found->second;
  card.actionState = actionStateOf(entry);
  if (entry) {
    card.installed = entry->installed;
    card.errorMessage = entry->errorMessage;
    card.progress = entry->progress;
    card.remainingSeconds = int(entry->remainingSeconds);
  }
  card.selected = state.translationMode == TranslationMode::local && state.selectedModelId == spec.modelId();
  return card;
}

UnifiedModelCardData cloudModelCard(const Json& row, const QString& providerId, const Json& model, const QString& modelId,
                                    const TranslationState& state) {
  UnifiedModelCardData card;
  card.cardId = cloudTranslationModelCardId(providerId, modelId);
  card.title = modelDisplayName(model).value_or(modelId);
  card.subtitle = providerName(row, QStringLiteral("云端供应商"));
  card.category = UnifiedModelCategory::cloud;
  card.actionState = UnifiedModelActionState::installed;
  card.installed = true;
  card.groupLabel = QStringLiteral("云端");
  card.cloud = true;
  card.cloudAvailable = common::isTrue(row, "credentialReady");
  card.selected = state.translationMode == TranslationMode::cloudSmart && state.cloudProviderId == providerId &&
                  state.cloudModelId == modelId;
  UnifiedModelCapabilityDetails details;
  details.name = card.title;
  details.vendor = providerName(row, QStringLiteral("已配置的云端供应商"));
  details.region = nonBlank(textOf(row, "region")).value_or(QStringLiteral("供应商配置地域"));
  details.capabilities = {QStringLiteral("大模型文本翻译"), QStringLiteral("分段与结果校验")};
  details.scenarios = {QStringLiteral("复杂文本、语境与长文本")};
  details.dataUpload = kTextUpload;
  details.billing = QStringLiteral("按实际供应商 API 用量计费，价格以供应商控制台为准。");
  details.cloudModels = {card.title};
  details.actionLabel = QStringLiteral("配置");
  card.details = details;
  return card;
}

QString cloudModelDisplayName(bool fast, const Json& row, const TranslationState& state) {
  const std::vector<Json> models = translationModels(row);
  const TranslationMode mode = fast ? TranslationMode::cloudFast : TranslationMode::cloudSmart;
  if (state.translationMode == mode) {
    if (const auto id = nonBlank(state.cloudModelId)) {
      for (const Json& model : models)
        if (textOf(model, "id") == *id)
          if (auto name = modelDisplayName(model)) return *name;
      if (auto name = nonBlank(state.cloudModelName)) return *name;
      return *id;
    }
  }
  for (const Json& model : models)
    if (auto name = modelDisplayName(model)) return *name;
  return QStringLiteral("未选择具体模型");
}

std::optional<UnifiedModelCardData> fastCard(const std::vector<Json>& rows, const TranslationState& state) {
  const std::optional<Json> row = tokenHubRow(rows);
  if (!row || !common::isTrue(*row, "credentialReady") ||
      !listsText(common::arrayOf(*row, "capabilities"), capabilityName(CloudCapability::translation)) ||
      translationModels(*row).empty())
    return std::nullopt;
  const CloudProviderPreset& preset = CloudProviderCatalog::forId(QString::fromLatin1(kTokenHubPresetId));
  UnifiedModelCardData card;
  card.cardId = QString::fromLatin1(kFastCloudTranslationCardId);
  card.title = providerName(*row, QStringLiteral("云端翻译·极速版"));
  card.subtitle = cloudModelDisplayName(true, *row, state);
  card.category = UnifiedModelCategory::cloud;
  card.actionState = UnifiedModelActionState::installed;
  card.installed = true;
  card.groupLabel = QStringLiteral("云端");
  card.cloud = true;
  card.cloudAvailable = true;
  card.selected = state.translationMode == TranslationMode::cloudFast;
  UnifiedModelCapabilityDetails details;
  details.name = QStringLiteral("云端翻译·极速版");
  details.vendor = providerName(*row, preset.displayName);
  details.region = nonBlank(textOf(*row, "region")).value_or(preset.region);
  details.capabilities = {QStringLiteral("TokenHub 文本翻译"), QStringLiteral("显式源语言/目标语言")};
  details.scenarios = {QStringLiteral("短文本、即时翻译")};
  details.dataUpload = kTextUpload;
  details.billing = QStringLiteral("按腾讯 TokenHub 模型用量计费；模型开通和价格以腾讯云为准。");
  for (const Json& model : translationModels(*row))
    if (auto name = modelDisplayName(model)) details.cloudModels.push_back(*name);
  details.actionLabel = QStringLiteral("配置");
  card.details = details;
  return card;
}

}  // namespace

QString cloudTranslationModelCardId(const QString& providerId, const QString& modelId) {
  return QStringLiteral("cloud/translation/model/") + QString::fromLatin1(QUrl::toPercentEncoding(providerId)) +
         QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(modelId));
}

std::optional<Json> tokenHubRow(const std::vector<Json>& rows) {
  for (const Json& row : rows)
    if (textOf(row, "presetId") == QLatin1String(kTokenHubPresetId)) return row;
  return std::nullopt;
}

std::vector<UnifiedModelCardData> translationPickerCards(const TranslationState& state, const std::vector<Json>& rows) {
  std::vector<UnifiedModelCardData> cards;
  for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates()) cards.push_back(localCard(spec, state));
  for (const Json& row : rows) {
    const std::optional<QString> providerId = providerIdOf(row);
    if (!providerId || !supportsSmartTranslation(row)) continue;
    for (const Json& model : translationModels(row))
      if (const auto id = textOf(model, "id")) cards.push_back(cloudModelCard(row, *providerId, model, *id, state));
  }
  if (auto fast = fastCard(rows, state)) cards.push_back(std::move(*fast));
  return cards;
}

std::optional<CloudTranslationSelection> cloudTranslationSelectionForCardId(const QString& cardId, const std::vector<Json>& rows) {
  for (const Json& row : rows) {
    const std::optional<QString> providerId = providerIdOf(row);
    if (!providerId || !supportsSmartTranslation(row)) continue;
    for (const Json& model : translationModels(row)) {
      const std::optional<QString> id = textOf(model, "id");
      if (id && cloudTranslationModelCardId(*providerId, *id) == cardId)
        return CloudTranslationSelection{*providerId, *id, modelDisplayName(model)};
    }
  }
  return std::nullopt;
}

std::optional<CloudTranslationSelection> smartCloudModelForState(const TranslationState& state, const std::vector<Json>& rows) {
  const std::optional<QString> providerId = nonBlank(state.cloudProviderId);
  const std::optional<QString> modelId = nonBlank(state.cloudModelId);
  if (state.translationMode == TranslationMode::cloudSmart && providerId && modelId) {
    for (const Json& row : rows) {
      if (textOf(row, "providerId") != *providerId || !supportsSmartTranslation(row)) continue;
      for (const Json& model : translationModels(row))
        if (textOf(model, "id") == *modelId) return CloudTranslationSelection{*providerId, *modelId, modelDisplayName(model)};
    }
  }
  for (const Json& row : rows) {
    if (!common::isTrue(row, "credentialReady") || textOf(row, "presetId") == QLatin1String("tencent-cloud-professional-cn"))
      continue;
    const std::optional<QString> id = providerIdOf(row);
    if (!id) continue;
    for (const Json& model : translationModels(row))
      if (const auto firstId = nonBlank(textOf(model, "id"))) return CloudTranslationSelection{*id, *firstId, textOf(model, "name")};
  }
  return std::nullopt;
}

}  // namespace app
