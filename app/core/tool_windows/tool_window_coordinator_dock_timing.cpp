// The coordinator's side of the dock timing: begun by the capture overlay.
#include "app/core/tool_windows/tool_window_coordinator.h"

namespace app {

QString ToolWindowCoordinator::beginDockTranslationRequest(std::optional<QString> requestId, bool inheritOcrClock) {
  double offset = 0;
  if (inheritOcrClock && requestId) offset = dockOcr_.elapsedMsForRequest(*requestId).value_or(0);
  return dockTranslation_.begin(requestId, offset);
}

}  // namespace app
