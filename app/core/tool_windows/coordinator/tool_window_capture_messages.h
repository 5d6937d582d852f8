#pragma once

#include "common/json.h"

namespace app {

class MessageRegistry;
class ToolWindowCaptureHandOff;

// "toolWindow.requestCapture" from the sender's kind through the hand-off: {"accepted": true}, or
// {"accepted": false, "reason"}.
void addToolWindowCaptureMessages(MessageRegistry& registry, ToolWindowCaptureHandOff& handOff);

// Reads the reply to "toolWindow.requestCapture": returns when accepted, else throws
// ToolWindowCaptureRejected ("capture_response_missing", the reply's reason or "capture_rejected",
// "capture_response_invalid").
void throwIfToolWindowCaptureRejected(const common::Json& reply);

}  // namespace app
