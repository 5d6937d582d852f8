#include "worker/ocr_rec_run.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace worker {

namespace {

// One row a piece up to this many pieces a session thread: a run of one crop leaves much of the
// pool waiting between the model's small layers, and runs side by side fill those gaps.
constexpr int kPiecesPerThread = 2;

// Joins the pieces' compact forms into `output`; false when a piece's output does not hold one item
// per row of it, as for a model whose output batch is not its input's. The pieces are reduced side
// by side once all have run: the scan is bound by memory, and the processors are free again.
Expected<bool> joinPieces(const std::vector<OrtValuePtr>& outputs, const std::vector<RowPiece>& pieces, int threads,
                          OcrCompactOutput& output) {
  std::vector<OcrCompactOutput> reduced(pieces.size());
  std::vector<Expected<void>> done(pieces.size());
  // One reducer a session thread, each taking a run of pieces (and a piece its share of threads).
  const std::size_t reducers = std::min<std::size_t>(pieces.size(), static_cast<std::size_t>(std::max(threads, 1)));
  const int threadsEach = std::max(1, threads / static_cast<int>(pieces.size()));
  const auto start = MonotonicNow();
  {
    const auto reduce = [&](std::size_t reducer) {
      for (std::size_t p = pieces.size() * reducer / reducers; p < pieces.size() * (reducer + 1) / reducers; ++p)
        done[p] = CompactOcrCtcOutput(outputs[p].get(), reduced[p], threadsEach);
    };
    std::vector<std::jthread> helpers;
    for (std::size_t reducer = 1; reducer < reducers; ++reducer) helpers.emplace_back(reduce, reducer);
    reduce(0);
  }
  output.indices.clear();
  output.probabilities.clear();
  output.legacyEquivalentBytes = output.compactBytes = 0;
  output.postprocessMs = ElapsedMsSince(start);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!done[p]) return done[p].error();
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

Expected<void> RunCompactRecogniser(const SessionInput& input, int threads, std::atomic<RowItems>& rowItems,
                                    OcrCompactOutput& output, RunTimings* timings) {
  const RowItems known = rowItems.load();
  if (known == RowItems::refuted) return runWhole(input, threads, output, timings);
  std::vector<RowPiece> pieces = RowPieces(input, kPiecesPerThread * std::max(threads, 1));
  const bool proving = known == RowItems::unknown;
  if (proving && pieces.size() > 1 && pieces[0].count == 1) {
    pieces[1] = {0, pieces[1].count + 1};
    pieces.erase(pieces.begin());
  }
  if (pieces.size() == 1) return runWhole(input, threads, output, timings);
  Expected<std::vector<OrtValuePtr>> outputs = RunInPieces(input, pieces, timings);
  if (!outputs) return outputs.error();
  const auto start = MonotonicNow();
  const Expected<bool> joined = joinPieces(*outputs, pieces, threads, output);
  if (timings) timings->outputReadbackMs = ElapsedMsSince(start);
  if (!joined) return joined.error();
  if (*joined) {
    if (proving) rowItems.store(RowItems::shown);
    return {};
  }
  // Rows that are not the output's items cannot be joined: the batch runs as one.
  rowItems.store(RowItems::refuted);
  outputs->clear();
  return runWhole(input, threads, output, timings);
}

}  // namespace worker
