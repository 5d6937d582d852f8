#include "app/features/ocr/ocr_model_cards.h"

#include <QUrl>

#include <algorithm>
#include <map>

#include "app/core/models/registry/model_install_eligibility.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_model_manifests.h"

namespace app {

namespace {

const char* localSubtitle(OcrModelChoice choice) {
  switch (choice) {
    case OcrModelChoice::standard: return "本地 OCR · 轻量 · 兼容大多数主机";
    case OcrModelChoice::chineseEnhanced: return "本地模型 · 中文复杂文本";
    case OcrModelChoice::highAccuracy: return "本地模型 · 精度与速度平衡";
  }
  return "";
}

UnifiedModelActionState actionStateFrom(const OcrModelStatusEntry& entry) {
  const std::optional<QString>& state = entry.downloadState;
  if (state == QStringLiteral("downloading")) return UnifiedModelActionState::downloading;
  if (state == QStringLiteral("uninstalling")) return UnifiedModelActionState::uninstalling;
  if (state == QStringLiteral("failed")) return UnifiedModelActionState::failed;
  return entry.installed.value_or(false) ? UnifiedModelActionState::installed : UnifiedModelActionState::notInstalled;
}

std::optional<UnifiedModelActionState> actionStateNamed(const QString& name) {
  if (name == QLatin1String("downloading")) return UnifiedModelActionState::downloading;
  if (name == QLatin1String("uninstalling")) return UnifiedModelActionState::uninstalling;
  if (name == QLatin1String("failed")) return UnifiedModelActionState::failed;
  if (name == QLatin1String("installed")) return UnifiedModelActionState::installed;
  if (name == QLatin1String("notInstalled")) return UnifiedModelActionState::notInstalled;
  return std::nullopt;
}

const QString kUpload = QStringLiteral("会上传图片；首次调用前需要确认，可能产生费用。");

UnifiedModelCardData localCard(OcrModelChoice choice, const OcrModelStatusEntry& entry, const OcrState& state) {
  UnifiedModelCardData card;
  card.cardId = pipelineId(choice);
  card.title = choice == OcrModelChoice::standard ? QStringLiteral("轻量识别") : displayName(choice);
  card.subtitle = QString::fromUtf8(localSubtitle(choice));
  card.category = UnifiedModelCategory::ocr;
  card.actionState = actionStateFrom(entry);
  card.installed = entry.installed.value_or(false);
  const std::optional<LocalModelManifest> manifest = ocrBuiltInManifest(card.cardId);
  card.installable = !manifest || isInstallable(*manifest);
  card.selectionKey = selectionId(choice);
  card.selected = state.source == OcrSource::local && entry.selected;
  card.groupLabel = QStringLiteral("常规");
  card.cloud = false;
  card.cloudAvailable = true;
  card.errorMessage = entry.errorMessage;
  card.progress = entry.progress.value_or(0);
  card.remainingSeconds = entry.remainingSeconds ? int(*entry.remainingSeconds) : 0;
  card.details = UnifiedModelCapabilityDetails{displayName(choice),
                                               QStringLiteral("Tolvane 本地识别引擎"),
                                               QStringLiteral("本机"),
                                               {QStringLiteral("离线识别"), QStringLiteral("图片不离开设备")},
                                               {QStringLiteral("隐私优先、无网络环境")},
                                               QStringLiteral("不会上传图片。"),
                                               QStringLiteral("本地运行，不产生云端调用费用。"),
                                               {},
                                               QStringLiteral("配置")};
  return card;
}

UnifiedModelCardData cloudCard(const CloudOcrModelOption& option, const OcrState& state) {
  UnifiedModelCardData card;
  card.cardId = cloudOcrModelCardId(option.providerId, option.cloudModelId);
  card.title = option.label.trimmed().isEmpty() ? option.cloudModelId : option.label.trimmed();
  card.subtitle = option.providerName;
  card.category = UnifiedModelCategory::ocr;
  card.actionState = UnifiedModelActionState::installed;
  const QString alias = option.label.isEmpty() ? option.cloudModelId : option.label;
  card.selected = state.source == OcrSource::cloud && state.cloudTier == OcrCloudTier::intelligent &&
                  state.providerId == option.providerId && state.modelAlias == alias;
  card.groupLabel = QStringLiteral("云端");
  card.cloud = true;
  card.cloudAvailable = option.credentialReady;
  card.details = UnifiedModelCapabilityDetails{card.title,
                                               option.providerName,
                                               QStringLiteral("以供应商配置为准"),
                                               {QStringLiteral("图片输入"), QStringLiteral("大模型 OCR")},
                                               {QStringLiteral("复杂版式、跨语言图片")},
                                               kUpload,
                                               QStringLiteral("按实际供应商 API 用量计费，价格以供应商控制台为准。"),
                                               {card.title},
                                               QStringLiteral("配置")};
  return card;
}

UnifiedModelCardData professionalCard(const OcrCloudOffer& cloud, const OcrState& state) {
  const QString name = cloud.professionalName && !cloud.professionalName->trimmed().isEmpty()
                           ? cloud.professionalName->trimmed()
                           : QStringLiteral("云端识别·专业版");
  UnifiedModelCardData card;
  card.cardId = QString::fromLatin1(kProfessionalOcrCardId);
  card.title = name;
  card.subtitle = QStringLiteral("GeneralAccurateOCR");
  card.category = UnifiedModelCategory::ocr;
  card.actionState = UnifiedModelActionState::installed;
  card.selected = state.source == OcrSource::cloud && state.cloudTier == OcrCloudTier::professional;
  card.groupLabel = QStringLiteral("云端");
  card.cloud = true;
  card.cloudAvailable = cloud.professionalReady;
  card.details = UnifiedModelCapabilityDetails{
      QStringLiteral("云端识别·专业版"),
      name,
      QStringLiteral("中国大陆地域（ap-guangzhou）"),
      {QStringLiteral("通用印刷体 OCR"), QStringLiteral("高精识别"), QStringLiteral("文字框与置信度")},
      {QStringLiteral("证件/文档之外的通用印刷体图片")},
      kUpload,
      QStringLiteral("按腾讯云 OCR API 用量计费，余额与接口资格以腾讯云为准。"),
      {QStringLiteral("GeneralAccurateOCR")},
      QStringLiteral("配置")};
  return card;
}

bool installedFlag(const UnifiedModelCardData& card) {
  if (card.installed) return *card.installed;
  return card.actionState == UnifiedModelActionState::installed ||
         card.actionState == UnifiedModelActionState::uninstalling;
}

}  // namespace

QCoro::Task<void> selectCloudOcrCard(OcrController& controller, QString cardId, std::vector<CloudOcrModelOption> options,
                                     bool recognizeCurrent) {
  if (cardId == QLatin1String(kProfessionalOcrCardId)) {
    QCoro::Task<void> choice =
        controller.selectCloudModel(QStringLiteral("tencent-cloud-professional-cn"), QStringLiteral("GeneralAccurateOCR"),
                                    QStringLiteral("腾讯云专业 OCR"), recognizeCurrent, OcrCloudTier::professional);
    co_await std::move(choice);
    co_return;
  }
  const auto option = std::find_if(options.begin(), options.end(), [&cardId](const CloudOcrModelOption& o) {
    return cloudOcrModelCardId(o.providerId, o.cloudModelId) == cardId;
  });
  if (option == options.end()) co_return;
  QCoro::Task<void> choice = controller.selectCloudModel(option->providerId, option->cloudModelId, option->label, recognizeCurrent);
  co_await std::move(choice);
}

QString cloudOcrModelCardId(const QString& providerId, const QString& cloudModelId) {
  return QStringLiteral("cloud/ocr/model/") + QString::fromLatin1(QUrl::toPercentEncoding(providerId)) +
         QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(cloudModelId));
}

std::vector<UnifiedModelCardData> buildOcrModelCards(const std::vector<OcrModelStatusEntry>& entries,
                                                     const OcrState& state, const OcrCloudOffer& cloud) {
  std::map<QString, OcrModelStatusEntry> byPipeline;
  for (const OcrModelStatusEntry& entry : entries)
    if (const std::optional<QString> id = entry.pipeline()) byPipeline[*id] = entry;
  std::vector<UnifiedModelCardData> cards;
  for (OcrModelChoice choice : OcrModelCatalog::choices()) {
    const auto entry = byPipeline.find(pipelineId(choice));
    cards.push_back(localCard(choice, entry == byPipeline.end() ? OcrModelStatusEntry{} : entry->second, state));
  }
  for (const CloudOcrModelOption& option : cloud.options) cards.push_back(cloudCard(option, state));
  cards.push_back(professionalCard(cloud, state));
  return cards;
}

std::optional<std::vector<UnifiedModelCardData>> syncOcrModelCards(const std::vector<UnifiedModelCardData>& cards,
                                                                   const OcrState& state) {
  bool changed = false;
  std::vector<UnifiedModelCardData> next = cards;
  for (UnifiedModelCardData& card : next) {
    const QString& id = card.cardId;
    const auto stateName = state.modelDownloadStates.find(id);
    const auto installed = state.pipelineInstalled.find(id);
    const auto progress = state.modelProgress.find(id);
    const auto remaining = state.modelRemainingSeconds.find(id);
    const auto error = state.modelErrors.find(id);
    if (stateName == state.modelDownloadStates.end() && installed == state.pipelineInstalled.end() &&
        progress == state.modelProgress.end() && remaining == state.modelRemainingSeconds.end() &&
        error == state.modelErrors.end())
      continue;
    UnifiedModelCardData updated = card;
    std::optional<UnifiedModelActionState> action;
    if (stateName != state.modelDownloadStates.end()) action = actionStateNamed(stateName->second);
    if (!action && installed != state.pipelineInstalled.end() && installed->second)
      action = UnifiedModelActionState::installed;
    if (action) updated.actionState = *action;
    if (installed != state.pipelineInstalled.end()) updated.installed = installed->second;
    if (progress != state.modelProgress.end()) updated.progress = progress->second;
    if (remaining != state.modelRemainingSeconds.end()) updated.remainingSeconds = int(remaining->second);
    if (error != state.modelErrors.end()) updated.errorMessage = error->second;
    if (updated.actionState != card.actionState || installedFlag(updated) != installedFlag(card) ||
        updated.progress != card.progress || updated.remainingSeconds != card.remainingSeconds ||
        updated.errorMessage != card.errorMessage) {
      changed = true;
      card = std::move(updated);
    }
  }
  if (!changed) return std::nullopt;
  return next;
}

}  // namespace app
