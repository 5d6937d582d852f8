#include "app/core/ai/catalog/cloud_capability.h"

namespace app {

namespace {

template <typename E, std::size_t N>
std::optional<E> parseByName(const std::array<E, N>& values, const common::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  for (E v : values)
    if (capabilityName(v) == text) return v;
  return std::nullopt;
}

template <typename E, std::size_t N>
CapabilitySet<E> setFromJson(const std::array<E, N>& values, const common::Json& value, const CapabilitySet<E>& fallback) {
  if (!value.is_array()) return fallback;
  CapabilitySet<E> set;
  for (const common::Json& entry : value)
    if (const auto parsed = parseByName(values, entry)) set.insert(*parsed);
  return set;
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

std::optional<CloudCapability> tryParseCloudCapability(const common::Json& value) { return parseByName(kCloud, value); }
std::optional<CloudModelCapability> tryParseCloudModelCapability(const common::Json& value) {
  return parseByName(kModel, value);
}
std::optional<AiModelCapability> tryParseAiModelCapability(const common::Json& value) { return parseByName(kAi, value); }

CloudCapabilities cloudCapabilitiesFromJson(const common::Json& value, const CloudCapabilities& fallback) {
  return setFromJson(kCloud, value, fallback);
}

CloudModelCapabilitySet cloudModelCapabilitiesFromJson(const common::Json& value, const CloudModelCapabilitySet& fallback) {
  return setFromJson(kModel, value, fallback);
}

AiModelCapabilities aiModelCapabilitiesFromJson(const common::Json& value) { return setFromJson(kAi, value, {}); }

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
