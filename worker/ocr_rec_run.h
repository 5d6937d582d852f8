#pragma once

#include "worker/ocr_ctc_compact.h"
#include "worker/session_run.h"

// An OCR recogniser's batch run for the compact output. Its rows are independent crops, and one
// run of a few narrow crops keeps only part of the session's pool busy: the rows run as one piece
// per session thread side by side, each piece reduced as a run of its own, and the pieces' best
// classes joined in row order.
namespace worker {

// `threads`: the session's own thread count. Fills the tensor-create, run and readback timings
// when given.
Expected<void> RunCompactRecogniser(const SessionInput& input, int threads, OcrCompactOutput& output,
                                    RunTimings* timings);

}  // namespace worker
