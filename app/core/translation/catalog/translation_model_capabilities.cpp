#include "app/core/translation/catalog/translation_model_capabilities.h"

#include <QStringList>

#include <algorithm>

#include "app/core/translation/catalog/translation_language_options.h"

namespace app {

std::optional<TranslationLanguageOption> TranslationModelCapabilities::optionFor(const QString& code) const {
  for (const TranslationLanguageOption& option : p_.languages) {
    if (option.code == code) return option;
  }
  return std::nullopt;
}

std::optional<TranslationLanguageOption> TranslationModelCapabilities::optionForCode(const QString& text) const {
  const QString wanted = text.trimmed();
  const auto same = [&](const QString& value) { return value.compare(wanted, Qt::CaseInsensitive) == 0; };
  for (const TranslationLanguageOption& option : p_.languages) {
    if (same(option.code) || same(option.promptCode) || same(option.label) || same(option.promptName)) return option;
  }
  return std::nullopt;
}

std::optional<QString> TranslationModelCapabilities::codeFor(const QString& text) const {
  const auto option = optionForCode(text);
  if (!option) return std::nullopt;
  return option->code;
}

std::vector<TranslationLanguageOption> TranslationModelCapabilities::sources() const {
  std::vector<TranslationLanguageOption> list;
  for (const TranslationLanguageOption& option : p_.languages) {
    if (p_.sourceCodes.contains(option.code)) list.push_back(option);
  }
  return list;
}

std::vector<TranslationLanguageOption> TranslationModelCapabilities::targetsFor(
    const std::optional<QString>& source) const {
  std::vector<TranslationLanguageOption> list;
  for (const TranslationLanguageOption& option : p_.languages) {
    if (!p_.targetCodes.contains(option.code)) continue;
    if (source && !source->isEmpty() && !supports(*source, option.code)) continue;
    list.push_back(option);
  }
  return list;
}

bool TranslationModelCapabilities::supports(const QString& source, const QString& target) const {
  return source != target && p_.sourceCodes.contains(source) && p_.targetCodes.contains(target);
}

TranslationModelCapabilities capabilitiesForModel(TranslationPromptFamily family, const QString& modelId,
                                                  const std::optional<QSet<QString>>& keep) {
  TranslationModelCapabilities::Params params;
  for (const TranslationLanguageOption& option : TranslationLanguageOptions::forFamily(family)) {
    if (!keep || keep->contains(option.code)) params.languages.push_back(option);
  }
  for (const TranslationLanguageOption& option : params.languages) params.sourceCodes.insert(option.code);
  params.targetCodes = params.sourceCodes;
  params.modelId = modelId;
  params.promptFamily = family;
  if (modelId == QLatin1String("translation/core/small100-int8")) {
    params.officialSource = QStringLiteral("https://huggingface.co/alirezamsh/small100");
    params.officialVersion = QStringLiteral("INT8 split ONNX · 常用语种");
    params.officialLanguageCount = static_cast<int>(params.languages.size());
  } else if (family == TranslationPromptFamily::translateGemma) {
    params.officialSource = QStringLiteral("https://huggingface.co/google/translategemma-4b-it");
    params.officialVersion = QStringLiteral("55 languages + zh-TW regional variant");
    params.officialLanguageCount = 55;
  } else {
    params.officialSource = QStringLiteral("https://github.com/Tencent-Hunyuan/HY-MT");
    params.officialVersion = QStringLiteral("33 languages + 5 published variants");
    params.officialLanguageCount = 33;
  }
  return TranslationModelCapabilities(std::move(params));
}

}  // namespace app
