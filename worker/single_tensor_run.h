#pragma once

#include "worker/execution_report.h"
#include "worker/ocr_ctc_compact.h"
#include "worker/output_tensor.h"
#include "worker/worker_session.h"

#include <string>

// "run": one float32 input into one named input, one named output back, raw or compact.
namespace worker {

bool RunSingleTensor(const Json& request, SessionTable& sessions, RawTensorOutput& raw, OcrCompactOutput& compact,
                     bool compactMode, RunTimings* timings, std::string& error);

}  // namespace worker
