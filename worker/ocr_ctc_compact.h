#pragma once

#include "worker/output_tensor.h"
#include "worker/tensor_wire.h"

#include <cstdint>
#include <string>
#include <vector>

// The compact "ocr_rec_ctc_compact_v1" output: per step only the best class and its
// probability instead of the whole [batch, steps, classes] score tensor.
namespace worker {

inline constexpr const char* kCompactOutputMode = "ocr_rec_ctc_compact_v1";
inline constexpr const char* kRawOutputMode = "raw_tensor_v1";

struct OcrCompactOutput {
  std::vector<std::int64_t> sourceShape;
  std::uint64_t batch = 0;
  std::uint64_t steps = 0;
  std::uint64_t classes = 0;
  std::vector<std::uint32_t> indices;
  std::vector<double> probabilities;
  std::uint64_t legacyEquivalentBytes = 0;
  std::uint64_t compactBytes = 0;
  double postprocessMs = 0.0;
  double encodeMs = 0.0;
};

// `threads`: how many threads a large output's reduction may share out to.
Expected<void> CompactOcrCtcOutput(OrtValue* value, OcrCompactOutput& output, int threads);
// The reduction itself, over scores already checked to hold batch x steps x classes values.
Expected<void> CompactOcrCtcScores(const float* scores, OcrCompactOutput& output, int threads = 1);
Json BuildOcrCompactPayload(OcrCompactOutput& output);

}  // namespace worker
