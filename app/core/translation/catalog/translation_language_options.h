#pragma once

#include <vector>

#include "app/core/translation/catalog/translation_model_types.h"

namespace app {

// The language tables the host runtime's two prompt families understand, in table order.
class TranslationLanguageOptions {
 public:
  // 38 rows; Filipino is sent as "tl", Traditional Chinese as "zh-Hant".
  static const std::vector<TranslationLanguageOption>& hyMt2();
  // 55 rows; Filipino stays "fil", Traditional Chinese is "zh-TW".
  static const std::vector<TranslationLanguageOption>& translateGemma();
  static const std::vector<TranslationLanguageOption>& forFamily(TranslationPromptFamily family);
};

}  // namespace app
