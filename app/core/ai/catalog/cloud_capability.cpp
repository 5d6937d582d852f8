#include "app/core/ai/catalog/cloud_capability.h"

namespace app {

namespace {

template <typename E, std::size_t N>
std::optional<E> byName(const std::array<E, N>& values, const QString& name) {
  for (E v : values)
    if (capabilityName(v) == name) return v;
  return std::nullopt;
}

constexpr std::array kCloud{CloudCapability::aiChat, CloudCapability::ocr, CloudCapability::translation};
constexpr std::array kModel{CloudModelCapability::textInput, CloudModelCapability::imageInput, CloudModelCapability::ocr,
                            CloudModelCapability::translation, CloudModelCapability::aiChat};
constexpr std::array kAi{AiModelCapability::textInput, AiModelCapability::imageInput, AiModelCapability::browserSearch,
                         AiModelCapability::toolCalling};

}  // namespace

QString capabilityName(CloudCapability value) {
  switch (value) {
    case CloudCapability::aiChat: return QStringLiteral("aiChat");
    case CloudCapability::ocr: return QStringLiteral("ocr");
    case CloudCapability::translation: return QStringLiteral("translation");
  }
  return {};
}

QString capabilityName(CloudModelCapability value) {
  switch (value) {
    case CloudModelCapability::textInput: return QStringLiteral("textInput");
    case CloudModelCapability::imageInput: return QStringLiteral("imageInput");
    case CloudModelCapability::ocr: return QStringLiteral("ocr");
    case CloudModelCapability::translation: return QStringLiteral("translation");
    case CloudModelCapability::aiChat: return QStringLiteral("aiChat");
  }
  return {};
}

QString capabilityName(AiModelCapability value) {
  switch (value) {
    case AiModelCapability::textInput: return QStringLiteral("textInput");
    case AiModelCapability::imageInput: return QStringLiteral("imageInput");
    case AiModelCapability::browserSearch: return QStringLiteral("browserSearch");
    case AiModelCapability::toolCalling: return QStringLiteral("toolCalling");
  }
  return {};
}

QString capabilityName(CloudModelCatalogSource value) {
  return value == CloudModelCatalogSource::remote ? QStringLiteral("remote") : QStringLiteral("bundled");
}

std::optional<CloudCapability> cloudCapabilityFromName(const QString& name) { return byName(kCloud, name); }
std::optional<CloudModelCapability> cloudModelCapabilityFromName(const QString& name) { return byName(kModel, name); }
std::optional<AiModelCapability> aiModelCapabilityFromName(const QString& name) { return byName(kAi, name); }

CloudModelCapabilitySet normalizeCloudModelCapabilities(const CloudModelCapabilitySet& capabilities,
                                                        const QStringList& inputTypes) {
  CloudModelCapabilitySet result = capabilities;
  QStringList words;
  for (const QString& type : inputTypes) {
    const QString word = type.trimmed().toLower();
    if (!word.isEmpty()) words << word;
  }
  const bool text = capabilities.contains(CloudModelCapability::textInput) || words.contains(QStringLiteral("文本")) ||
                    words.contains(QStringLiteral("text"));
  const bool image = capabilities.contains(CloudModelCapability::imageInput) || words.contains(QStringLiteral("图片")) ||
                     words.contains(QStringLiteral("image"));
  if (!text) result.remove(CloudModelCapability::translation);
  if (!image) result.remove(CloudModelCapability::ocr);
  return result;
}

bool isLegacyCloudModelId(const QString& modelId) {
  return modelId.trimmed().toLower() == QLatin1String("texttranslate");
}

CloudCapabilities legacyApplications(const CloudModelCapabilitySet& capabilities) {
  CloudCapabilities result;
  if (capabilities.contains(CloudModelCapability::aiChat)) result.insert(CloudCapability::aiChat);
  if (capabilities.contains(CloudModelCapability::ocr)) result.insert(CloudCapability::ocr);
  if (capabilities.contains(CloudModelCapability::translation)) result.insert(CloudCapability::translation);
  return result;
}

AiModelCapabilities legacyAiCapabilities(const CloudModelCapabilitySet& capabilities) {
  AiModelCapabilities result;
  if (!capabilities.contains(CloudModelCapability::aiChat)) return result;
  if (capabilities.contains(CloudModelCapability::textInput)) result.insert(AiModelCapability::textInput);
  if (capabilities.contains(CloudModelCapability::imageInput)) result.insert(AiModelCapability::imageInput);
  return result;
}

}  // namespace app
