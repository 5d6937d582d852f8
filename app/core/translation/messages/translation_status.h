#pragma once

#include <QString>

#include <optional>

#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/text/translation_directions.h"

namespace app {

// One product direction of a profile: whether it can run and whether its model is installed.
struct TranslationPairStatus {
  TranslationPair pair;
  bool available = false;
  bool installed = false;
  bool direct = false;  // the core model serves it itself
};

// One quality profile: whether its model's spec is verified and whether it is installed.
struct TranslationProfileStatus {
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  bool specVerified = false;
  bool installed = false;
};

// What a file prefetch found.
struct TranslationPrefetchOutcome {
  bool installed = false;     // production ready, registered and installed
  bool filesPresent = false;  // installed with every file its engine reads, which are being warmed
  QString modelId;
};

// One model's status as the main window reports it: an entry of "translation.modelsRequested" or
// one "translation.statusChanged".
struct TranslationModelStatusEntry {
  std::optional<QString> modelId;
  std::optional<QString> id;
  std::optional<bool> installed;
  std::optional<QString> downloadState;
  std::optional<double> progress;          // finite
  std::optional<double> remainingSeconds;  // finite
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
};

}  // namespace app
