#include "app/core/chat/session/ai_visual_task_stop.h"

namespace app {

std::function<void()> visualTaskCanceller(AiAgentVisualHubSet hubs) {
  return [hubs] {
    hubs.cancellation.cancel();  // detached: the main window's answer is not awaited
    hubs.capture.cancel();
    hubs.ocr.cancel();
    hubs.translation.cancel();
    hubs.color.cancel();
  };
}

}  // namespace app
