#pragma once

#include <QSet>
#include <QString>

#include <ostream>

#include "app/core/translation/catalog/translation_model_definition.h"

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app::testing_support {

// A valid spec with the given window, output limit and prompt family.
inline TranslationModelSpec planningSpec(int contextTokens, int maxNewTokens,
                                         TranslationPromptFamily family = TranslationPromptFamily::hyMt2,
                                         const QString& modelId = QStringLiteral("translation/test-model")) {
  TranslationModelSpec::Params p;
  p.modelId = modelId;
  p.sourceRepo = QStringLiteral("tolvane/test-model");
  p.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
  p.quantization = QStringLiteral("Q4_K_M");
  p.supportedLanguages = {QStringLiteral("zh-Hans"), QStringLiteral("en")};
  p.contextTokens = contextTokens;
  p.maxNewTokens = maxNewTokens;
  p.promptFamily = family;
  return TranslationModelSpec(std::move(p));
}

}  // namespace app::testing_support
