#pragma once

#include <optional>

#include <QString>

#include "app/core/inference/inference_execution_plan.h"

namespace app {

inline constexpr auto kOcrBackendPolicyVersion = "s2-d2b1.v1";

// Which backend one recognition request loads its models with; the cache key partitions the
// pipeline cache.
struct OcrBackendDecision {
  InferencePlanBackend requestedBackend = InferencePlanBackend::autoSelect;
  InferencePlanBackend selectedBackend = InferencePlanBackend::cpu;
  QString reason;
  QString policyVersion = QString::fromLatin1(kOcrBackendPolicyVersion);
  QString pipelineId;
  QString modelVersion;
  qint64 imagePixels = 0;

  QString cacheKey() const;
};

class OcrBackendPolicy {
 public:
  // A text value wins (even an unknown one); otherwise QUORVEL_OCR_BACKEND. Only "cpu" and
  // "directml" (trimmed, any case) name a backend; anything else is auto.
  static InferencePlanBackend requestedBackend(const std::optional<QString>& value);
  // The backend a request asked for, else QUORVEL_OCR_BACKEND's.
  static InferencePlanBackend askedBackend(std::optional<InferencePlanBackend> asked);
  static OcrBackendDecision decide(int width, int height, const QString& modelVersion, const QString& pipelineId,
                                   const QString& requestType, InferencePlanBackend requested);
};

}  // namespace app
