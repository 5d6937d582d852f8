#pragma once

// The main window's translation messages and the status it sends to the translation tabs.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kTranslationTranslateRequested{"translation.translateRequested"};
inline constexpr MessageName kTranslationCancelRequested{"translation.cancelRequested"};
inline constexpr MessageName kTranslationPrewarmRequested{"translation.prewarmRequested"};
inline constexpr MessageName kTranslationFilePrefetchRequested{"translation.filePrefetchRequested"};
inline constexpr MessageName kTranslationPairsRequested{"translation.pairsRequested"};
inline constexpr MessageName kTranslationProfilesRequested{"translation.profilesRequested"};
inline constexpr MessageName kTranslationModelsRequested{"translation.modelsRequested"};
inline constexpr MessageName kTranslationModelDownloadRequested{"translation.modelDownloadRequested"};
inline constexpr MessageName kTranslationModelRetryRequested{"translation.modelRetryRequested"};
inline constexpr MessageName kTranslationModelCancelRequested{"translation.modelCancelRequested"};
inline constexpr MessageName kTranslationModelUninstallRequested{"translation.modelUninstallRequested"};
inline constexpr MessageName kTranslationStatusChanged{"translation.statusChanged"};

}  // namespace app
