#include "app/features/translation/translation_picker_cards.h"

#include <QUrl>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/translation/catalog/translation_model_presentation.h"
#include "common/json_fields.h"

namespace app {


namespace {

constexpr const char* kLightModelId = "translation/core/small100-int8";
const QString kTextUpload = QStringLiteral("会上传文本；首次调用前需要确认，可能产生费用。");

std::optional<QString> nonBlank(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

// The row's models usable for translation, copied.
std::vector<TranslationCloudModelRow> translationModels(const TranslationCloudProviderRow& row) {
  std::vector<TranslationCloudModelRow> out;
  for (const TranslationCloudModelRow& model : row.models)
    if (model.supportsTranslation.value_or(model.capabilities.contains(capabilityName(CloudCapability::translation))))
      out.push_back(model);
  return out;
}

std::optional<QString> modelDisplayName(const TranslationCloudModelRow& model) {
  if (auto name = nonBlank(model.name)) return name;
  return nonBlank(model.id);
}

QString providerName(const TranslationCloudProviderRow& row, const QString& fallback) {
  return nonBlank(row.providerName).value_or(fallback);
}

bool supportsSmartTranslation(const TranslationCloudProviderRow& row) {
  return row.credentialReady && row.presetId != QLatin1String(kTokenHubPresetId) &&
         row.capabilities.contains(capabilityName(CloudCapability::aiChat)) && !translationModels(row).empty();
}

std::optional<QString> providerIdOf(const TranslationCloudProviderRow& row) { return nonBlank(row.providerId); }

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
  card.installable = isTranslationModelInstallable(spec);
  card.selected = state.translationMode == TranslationMode::local && state.selectedModelId == spec.modelId();
  return card;
}

UnifiedModelCardData cloudModelCard(const TranslationCloudProviderRow& row, const QString& providerId,
                                    const TranslationCloudModelRow& model, const QString& modelId,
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
  card.cloudAvailable = row.credentialReady;
  card.selected = state.translationMode == TranslationMode::cloudSmart && state.cloudProviderId == providerId &&
                  state.cloudModelId == modelId;
  UnifiedModelCapabilityDetails details;
  details.name = card.title;
  details.vendor = providerName(row, QStringLiteral("已配置的云端供应商"));
  details.region = nonBlank(row.region).value_or(QStringLiteral("供应商配置地域"));
  details.capabilities = {QStringLiteral("大模型文本翻译"), QStringLiteral("分段与结果校验")};
  details.scenarios = {QStringLiteral("复杂文本、语境与长文本")};
  details.dataUpload = kTextUpload;
  details.billing = QStringLiteral("按实际供应商 API 用量计费，价格以供应商控制台为准。");
  details.cloudModels = {card.title};
  details.actionLabel = QStringLiteral("配置");
  card.details = details;
  return card;
}

QString cloudModelDisplayName(bool fast, const TranslationCloudProviderRow& row, const TranslationState& state) {
  const std::vector<TranslationCloudModelRow> models = translationModels(row);
  const TranslationMode mode = fast ? TranslationMode::cloudFast : TranslationMode::cloudSmart;
  if (state.translationMode == mode) {
    if (const auto id = nonBlank(state.cloudModelId)) {
      for (const TranslationCloudModelRow& model : models)
        if (model.id == *id)
          if (auto name = modelDisplayName(model)) return *name;
      if (auto name = nonBlank(state.cloudModelName)) return *name;
      return *id;
    }
  }
  for (const TranslationCloudModelRow& model : models)
    if (auto name = modelDisplayName(model)) return *name;
  return QStringLiteral("未选择具体模型");
}

std::optional<UnifiedModelCardData> fastCard(const std::vector<TranslationCloudProviderRow>& rows,
                                             const TranslationState& state) {
  const std::optional<TranslationCloudProviderRow> row = tokenHubRow(rows);
  if (!row || !row->credentialReady || !row->capabilities.contains(capabilityName(CloudCapability::translation)) ||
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
  details.region = nonBlank(row->region).value_or(preset.region);
  details.capabilities = {QStringLiteral("TokenHub 文本翻译"), QStringLiteral("显式源语言/目标语言")};
  details.scenarios = {QStringLiteral("短文本、即时翻译")};
  details.dataUpload = kTextUpload;
  details.billing = QStringLiteral("按腾讯 TokenHub 模型用量计费；模型开通和价格以腾讯云为准。");
  for (const TranslationCloudModelRow& model : translationModels(*row))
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

std::optional<TranslationCloudProviderRow> tokenHubRow(const std::vector<TranslationCloudProviderRow>& rows) {
  for (const TranslationCloudProviderRow& row : rows)
    if (row.presetId == QLatin1String(kTokenHubPresetId)) return row;
  return std::nullopt;
}

std::vector<UnifiedModelCardData> translationPickerCards(const TranslationState& state,
                                                         const std::vector<TranslationCloudProviderRow>& rows) {
  std::vector<UnifiedModelCardData> cards;
  for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates()) cards.push_back(localCard(spec, state));
  for (const TranslationCloudProviderRow& row : rows) {
    const std::optional<QString> providerId = providerIdOf(row);
    if (!providerId || !supportsSmartTranslation(row)) continue;
    for (const TranslationCloudModelRow& model : translationModels(row))
      if (model.id) cards.push_back(cloudModelCard(row, *providerId, model, *model.id, state));
  }
  if (auto fast = fastCard(rows, state)) cards.push_back(std::move(*fast));
  return cards;
}

std::optional<CloudTranslationSelection> cloudTranslationSelectionForCardId(
    const QString& cardId, const std::vector<TranslationCloudProviderRow>& rows) {
  for (const TranslationCloudProviderRow& row : rows) {
    const std::optional<QString> providerId = providerIdOf(row);
    if (!providerId || !supportsSmartTranslation(row)) continue;
    for (const TranslationCloudModelRow& model : translationModels(row)) {
      const std::optional<QString>& id = model.id;
      if (id && cloudTranslationModelCardId(*providerId, *id) == cardId)
        return CloudTranslationSelection{*providerId, *id, modelDisplayName(model)};
    }
  }
  return std::nullopt;
}

std::optional<CloudTranslationSelection> smartCloudModelForState(const TranslationState& state,
                                                                 const std::vector<TranslationCloudProviderRow>& rows) {
  const std::optional<QString> providerId = nonBlank(state.cloudProviderId);
  const std::optional<QString> modelId = nonBlank(state.cloudModelId);
  if (state.translationMode == TranslationMode::cloudSmart && providerId && modelId) {
    for (const TranslationCloudProviderRow& row : rows) {
      if (row.providerId != *providerId || !supportsSmartTranslation(row)) continue;
      for (const TranslationCloudModelRow& model : translationModels(row))
        if (model.id == *modelId) return CloudTranslationSelection{*providerId, *modelId, modelDisplayName(model)};
    }
  }
  for (const TranslationCloudProviderRow& row : rows) {
    if (!row.credentialReady || row.presetId == QLatin1String("tencent-cloud-professional-cn")) continue;
    const std::optional<QString> id = providerIdOf(row);
    if (!id) continue;
    for (const TranslationCloudModelRow& model : translationModels(row))
      if (const auto firstId = nonBlank(model.id)) return CloudTranslationSelection{*id, *firstId, model.name};
  }
  return std::nullopt;
}

}  // namespace app
