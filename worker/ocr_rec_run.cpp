#include "worker/ocr_rec_run.h"

#include <algorithm>

namespace worker {

namespace {

// Joins the pieces' compact forms into `output`; false when a piece's output does not hold one item
// per row of it, as for a model whose output batch is not its input's.
Expected<bool> joinPieces(const std::vector<OcrCompactOutput>& reduced, const std::vector<Expected<void>>& results,
                          const std::vector<RowPiece>& pieces, OcrCompactOutput& output) {
  output.indices.clear();
  output.probabilities.clear();
  output.legacyEquivalentBytes = output.compactBytes = 0;
  output.postprocessMs = 0.0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!results[p]) return results[p].error();
    const OcrCompactOutput& piece = reduced[p];
    if (piece.batch != static_cast<std::uint64_t>(pieces[p].count)) return false;
    if (p == 0) {
      output.steps = piece.steps;
      output.classes = piece.classes;
    } else if (piece.steps != output.steps || piece.classes != output.classes) {
      return false;
    }
    output.indices.insert(output.indices.end(), piece.indices.begin(), piece.indices.end());
    output.probabilities.insert(output.probabilities.end(), piece.probabilities.begin(), piece.probabilities.end());
    output.legacyEquivalentBytes += piece.legacyEquivalentBytes;
    output.compactBytes += piece.compactBytes;
    output.postprocessMs += piece.postprocessMs;
  }
  output.batch = static_cast<std::uint64_t>(pieces.back().first + pieces.back().count);
  output.sourceShape = {static_cast<std::int64_t>(output.batch), static_cast<std::int64_t>(output.steps),
                        static_cast<std::int64_t>(output.classes)};
  return true;
}

Expected<void> runWhole(const SessionInput& input, int threads, OcrCompactOutput& output, RunTimings* timings) {
  Expected<std::vector<OrtValuePtr>> outputs = RunInPieces(input, RowPieces(input, 1), timings);
  if (!outputs) return outputs.error();
  const auto start = MonotonicNow();
  const Expected<void> reduced = CompactOcrCtcOutput(outputs->front().get(), output, threads);
  if (timings) timings->outputReadbackMs = ElapsedMsSince(start);
  return reduced;
}

}  // namespace

Expected<void> RunCompactRecogniser(const SessionInput& input, int threads, OcrCompactOutput& output,
                                    RunTimings* timings) {
  const std::vector<RowPiece> pieces = RowPieces(input, threads);
  if (pieces.size() == 1) return runWhole(input, threads, output, timings);
  // Each piece's output is reduced from the piece's thread as soon as its run is done: beside the
  // pieces still running, and while the scores are still in the cache; the last piece's reduction
  // still shares out to the session's threads.
  std::vector<OcrCompactOutput> reduced(pieces.size());
  std::vector<Expected<void>> results(pieces.size());
  const auto start = MonotonicNow();
  Expected<std::vector<OrtValuePtr>> outputs = RunInPieces(input, pieces, timings, [&](std::size_t p, OrtValue* value) {
    results[p] = CompactOcrCtcOutput(value, reduced[p], threads);
  });
  if (!outputs) return outputs.error();
  const Expected<bool> joined = joinPieces(reduced, results, pieces, output);
  // The read-back is what the reductions add to the runs.
  if (timings)
    timings->outputReadbackMs =
        std::max(0.0, ElapsedMsSince(start) - timings->ortTensorCreateMs.value_or(0.0) - timings->ortRunMs.value_or(0.0));
  if (!joined) return joined.error();
  if (*joined) return {};
  // Rows that are not the output's items cannot be joined: the batch runs as one.
  outputs->clear();
  return runWhole(input, threads, output, timings);
}

}  // namespace worker
