#pragma once

// The main window's OCR messages and the status it sends to the OCR tabs. The recognition request
// itself is a foundation name (the dock timing wraps it).
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kOcrCancelRequested{"ocr.cancelRequested"};
inline constexpr MessageName kOcrPipelinesRequested{"ocr.pipelinesRequested"};
inline constexpr MessageName kOcrModelsRequested{"ocr.modelsRequested"};
inline constexpr MessageName kOcrModelDownloadRequested{"ocr.modelDownloadRequested"};
inline constexpr MessageName kOcrModelRetryRequested{"ocr.modelRetryRequested"};
inline constexpr MessageName kOcrModelCancelRequested{"ocr.modelCancelRequested"};
inline constexpr MessageName kOcrModelUninstallRequested{"ocr.modelUninstallRequested"};
inline constexpr MessageName kOcrModelSelectRequested{"ocr.modelSelectRequested"};
inline constexpr MessageName kOcrStatusChanged{"ocr.statusChanged"};

}  // namespace app
