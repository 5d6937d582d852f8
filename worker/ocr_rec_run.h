#pragma once

#include <atomic>
#include <cstdint>

#include "worker/ocr_ctc_compact.h"
#include "worker/session_run.h"

// An OCR recogniser's batch run for the compact output. Its rows are independent crops, and one
// run keeps only part of the session's pool busy: the rows run side by side, one row a piece up to
// two pieces per session thread (so a batch of five rows does not wait on a piece of two), each
// piece reduced as a run of its own, and the pieces' best classes joined in row order.
namespace worker {

// What a session's compact runs have shown of its output: whether it holds one item per input row.
// A piece of one row cannot tell, so until a piece of two rows has shown it the first piece of a
// batch takes two rows; a model whose output batch is not its input's runs whole from then on.
enum class RowItems : std::uint8_t { unknown, shown, refuted };

// `threads`: the session's own thread count; `rowItems`: the session's evidence, shared by its
// runs. Fills the tensor-create, run and readback timings when given.
Expected<void> RunCompactRecogniser(const SessionInput& input, int threads, std::atomic<RowItems>& rowItems,
                                    OcrCompactOutput& output, RunTimings* timings);

}  // namespace worker
