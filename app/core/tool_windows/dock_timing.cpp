#include "app/core/tool_windows/dock_timing.h"

namespace app {

QString DockTiming::beginTranslation(const std::optional<QString>& requestId, bool inheritOcrClock) {
  double offset = 0;
  if (inheritOcrClock && requestId) offset = ocr_.elapsedMsForRequest(*requestId).value_or(0);
  return translation_.begin(requestId, offset);
}

}  // namespace app
