#pragma once

#include <functional>

#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"

namespace app {

// The five rendezvous hubs of a chat window whose waiting visual tools a stop gives up.
struct AiAgentVisualHubSet {
  AiAgentVisualCancellationHub& cancellation;
  AiAgentVisualCaptureHub& capture;
  AiAgentVisualOcrHub& ocr;
  AiAgentVisualTranslationHub& translation;
  AiAgentVisualColorHub& color;
};

// The controller's stop hook: tells the main window first, then fails every waiting slot, in this
// order: cancellation, capture, OCR, translation, colour.
std::function<void()> visualTaskCanceller(AiAgentVisualHubSet hubs);

}  // namespace app
