#pragma once

#include <QString>

#include "app/core/translation/catalog/translation_model_capabilities.h"

namespace app {

// The languages a cloud translation model offers, in the form local models use.
struct CloudTranslationLanguageCatalog {
  // Hy-MT2 models of the TokenHub provider get the 38-language Hy-MT2 table; every other model
  // the 55-language common table. Pure.
  static TranslationModelCapabilities forModel(const QString& cloudModelId, const QString& providerId);
};

}  // namespace app
