#pragma once

#include <QString>

#include <optional>

namespace app {

// Which model produced a reply and how its languages were found; translation_reply_messages writes
// it as its sixteen reply keys.
struct TranslationProvenance {
  std::optional<QString> effectiveModelId;
  std::optional<QString> effectiveModelVersion;
  bool fallbackUsed = false;
  std::optional<QString> profile;
  std::optional<QString> coreModelId;
  std::optional<QString> coreModelVersion;
  std::optional<QString> sourceLanguage;
  std::optional<QString> targetLanguage;
  std::optional<QString> detectionMethod;
  std::optional<double> detectionConfidence;
  bool usedOpenCc = false;
};

}  // namespace app
