#include "app/core/translation/cloud/cloud_translation_language_catalog.h"

#include "app/core/translation/catalog/translation_language_options.h"

namespace app {

TranslationModelCapabilities CloudTranslationLanguageCatalog::forModel(const QString& cloudModelId,
                                                                       const QString& providerId) {
  const bool hyMt2 = providerId.trimmed().toLower() == QLatin1String("tencent-tokenhub-cn") &&
                     cloudModelId.trimmed().toLower().contains(QLatin1String("hy-mt2"));
  TranslationModelCapabilities::Params params;
  params.languages = hyMt2 ? TranslationLanguageOptions::hyMt2() : TranslationLanguageOptions::translateGemma();
  params.modelId = QStringLiteral("cloud:") + providerId + QLatin1Char(':') + cloudModelId;
  params.officialLanguageCount = static_cast<int>(params.languages.size());
  params.officialSource = hyMt2 ? QStringLiteral("https://github.com/Tencent-Hunyuan/HY-MT") : QString();
  params.officialVersion = hyMt2 ? QStringLiteral("Hy-MT2 官方语言列表") : QStringLiteral("common-language-fallback");
  params.promptFamily = TranslationPromptFamily::hyMt2;
  for (const TranslationLanguageOption& option : params.languages) params.sourceCodes.insert(option.code);
  params.targetCodes = params.sourceCodes;
  return TranslationModelCapabilities(std::move(params));
}

}  // namespace app
