#pragma once

#include <optional>

#include <QString>

#include "app/core/inference/inference_execution_plan.h"

namespace app {

// One recognition: an image file and a pipeline. The OCR window asks with its path, pipeline and
// request id; the translation window's recognition also names the attempt and the request it is
// part of (read by the dock timing, not by the service).
struct OcrRecognizeRequest {
  std::optional<QString> imagePath;
  std::optional<QString> pipelineId;       // none: kDefaultOcrPipelineId
  std::optional<QString> requestId;        // none: one is made from the clock
  std::optional<QString> attemptId;        // a translation's recognition
  std::optional<QString> parentRequestId;  // the same, inside a dock request
  bool diagnostic = false;                 // adds the measurements report
  bool benchmark = false;                  // a diagnostic run of the "benchmark" type
  std::optional<InferencePlanBackend> backend;  // none: the environment's choice, else auto
  std::optional<QString> requestType;      // none: "benchmark" or "ordinary"
};

}  // namespace app
