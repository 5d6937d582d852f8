#pragma once

#include <QString>

namespace app {

class TranslationModelSpec;

// The card texts of a translation model.
struct TranslationModelPresentation {
  QString cardCode;
  QString title;
  QString description;
  QString scenario;

  // The built-in row of the id, or the generic row ("QV-T00") for any other id.
  static TranslationModelPresentation forModelId(const QString& modelId);
  // "QV-T01 · V1 · 586 MB · 13 种语言".
  static QString metaFor(const TranslationModelSpec& spec);
  // "QV-T04 · V1 · 4.31 GB · 38 个语言项".
  static QString parameterFor(const TranslationModelSpec& spec);
};

}  // namespace app
