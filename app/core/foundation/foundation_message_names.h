#pragma once

// Names that two wings of one layer share, so neither can hold them: OCR answers the recognition
// request and the dock timing of tool_windows wraps it.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kOcrRecognizeRequested{"ocr.recognizeRequested"};

}  // namespace app
