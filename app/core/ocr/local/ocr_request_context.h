#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace app {

// What one recognition carries through the pipeline and its runner: the request id that tags
// native runs, and the cancellation check consulted at the pipeline's cancellation points.
// Passed explicitly, since runs on one event loop interleave at every await.
struct OcrRequestContext {
  QString requestId;
  std::function<bool()> cancellationCheck;
};

inline std::optional<QString> currentOcrRequestId(const OcrRequestContext* context) {
  if (!context) return std::nullopt;
  return context->requestId;
}

inline bool currentOcrRequestIsCancelled(const OcrRequestContext* context) {
  return context && context->cancellationCheck && context->cancellationCheck();
}

}  // namespace app
