#pragma once

#include <QString>

#include <optional>

#include "common/json.h"

namespace app {

// Which model produced a reply and how its languages were found.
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

  // All sixteen keys in wire order, nulls included; the pack keys are always null and the model
  // aliases repeat the effective model fields.
  common::Json toJson() const;
  // Appends the sixteen keys to an object map.
  void writeInto(common::Json& object) const;
};

}  // namespace app
