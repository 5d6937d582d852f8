#pragma once

#include <QString>

#include "app/core/inference/inference_execution_plan.h"

namespace app {

enum class TranslationQualityProfile { regular, professional };
enum class TranslationBackendKind { llamaCpp, small100Onnx };
// The name of a family is the promptFamily value the host runtime gets at load.
enum class TranslationPromptFamily { hyMt2, translateGemma };

QString translationProfileName(TranslationQualityProfile profile);
QString translationBackendName(TranslationBackendKind backend);
QString translationPromptFamilyName(TranslationPromptFamily family);

// Sampling settings sent with every load and run.
struct TranslationDecodingConfig {
  double temperature = 0.0;
  double topP = 1.0;
  int topK = 1;
  double repetitionPenalty = 1.05;
  int repeatLastN = 64;
  int seed = 1234;

  static TranslationDecodingConfig hyMt2() { return {}; }
  static TranslationDecodingConfig translateGemma() { return {0.0, 1.0, 1, 1.0, 64, 1234}; }
  static TranslationDecodingConfig forFamily(TranslationPromptFamily family) {
    return family == TranslationPromptFamily::hyMt2 ? hyMt2() : translateGemma();
  }
  bool operator==(const TranslationDecodingConfig&) const = default;
};

// One language a model offers, and how the host runtime names it in the prompt.
struct TranslationLanguageOption {
  QString code;
  QString label;
  QString promptCode;
  QString promptName;
  bool operator==(const TranslationLanguageOption&) const = default;
};

}  // namespace app
