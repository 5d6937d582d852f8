#pragma once

#include "worker/execution_report.h"
#include "worker/ocr_rec_run.h"
#include "worker/output_tensor.h"
#include "worker/worker_session.h"

#include <string>

// "run": one float32 input into one named input, one named output back, raw or compact.
namespace worker {

inline constexpr const char* kRunFailedCode = "run_failed";

// Fills `raw` (reusing its pages) or, in compact mode, `compact`; fails under kRunFailedCode.
Expected<void> RunSingleTensor(const Json& request, SessionTable& sessions, RawTensorOutput& raw,
                               OcrCompactOutput& compact, bool compactMode, RunTimings* timings);

}  // namespace worker
