#include "worker/ocr_ctc_compact.h"

#include "worker/execution_report.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace worker {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Scores one thread of the reduction takes at least: some 0.1 ms of scanning, many thread starts.
constexpr std::uint64_t kScoresPerPart = std::uint64_t{1} << 18;

bool mulOverflows(std::uint64_t a, std::uint64_t b) { return a != 0 && b > kMax / a; }

struct RowMaximum {
  float value = -std::numeric_limits<float>::infinity();
  std::uint32_t index = 0;  // the first class holding the value
  bool finite = true;       // every score of the row is finite
};

// A recogniser row has one score per dictionary class (some 18,000): the scan runs on four-lane
// vectors, four at a time, and checks finiteness on the way (x - x is 0 only for finite x).
RowMaximum rowMaximum(const float* row, std::uint64_t count) {
  using Lanes = float __attribute__((vector_size(16)));
  using Mask = std::int32_t __attribute__((vector_size(16)));
  constexpr std::uint64_t kLanes = 4, kBlock = 4 * kLanes;
  constexpr float kLowest = -std::numeric_limits<float>::infinity();
  Lanes best[4] = {{kLowest, kLowest, kLowest, kLowest}, {kLowest, kLowest, kLowest, kLowest},
                   {kLowest, kLowest, kLowest, kLowest}, {kLowest, kLowest, kLowest, kLowest}};
  Mask notFinite = {0, 0, 0, 0};
  std::uint64_t c = 0;
  for (; c + kBlock <= count; c += kBlock)
    for (std::uint64_t v = 0; v < 4; ++v) {
      Lanes x;
      std::memcpy(&x, row + c + v * kLanes, sizeof x);
      notFinite |= (x - x) != 0;
      best[v] = x > best[v] ? x : best[v];
    }
  RowMaximum found;
  for (std::uint64_t lane = 0; lane < kLanes; ++lane) {
    found.finite = found.finite && notFinite[lane] == 0;
    for (const auto& lanes : best) found.value = std::max(found.value, lanes[lane]);
  }
  for (; c < count; ++c) {
    found.finite = found.finite && std::isfinite(row[c]);
    found.value = std::max(found.value, row[c]);
  }
  if (!found.finite) return found;
  while (row[found.index] != found.value) ++found.index;
  return found;
}

}  // namespace

Expected<void> CompactOcrCtcScores(const float* scores, OcrCompactOutput& output, int threads) {
  const std::uint64_t B = output.batch;
  const std::uint64_t S = output.steps;
  const std::uint64_t C = output.classes;
  const auto nonFinite = [] { return InvalidTensor("compact OCR rec output contains NaN or Infinity."); };
  // Each batch item holds probabilities when its first rows sum to about one, else logits.
  std::vector<bool> holdsProbabilities(B);
  for (std::uint64_t b = 0; b < B; ++b) {
    const float* item = scores + b * S * C;
    const std::uint64_t k = S < 4 ? S : 4;
    double sum = 0.0;
    for (std::uint64_t i = 0; i < k * C; ++i) {
      if (!std::isfinite(item[i])) return nonFinite();
      sum += item[i];
    }
    holdsProbabilities[b] = std::fabs(sum / static_cast<double>(k) - 1.0) < 0.2;
  }
  output.indices.assign(B * S, 0);
  output.probabilities.assign(B * S, 0.0);
  // Rows [from, to) of all items; false at a non-finite score.
  const auto reduce = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t r = from; r < to; ++r) {
      const float* row = scores + r * C;
      const RowMaximum maximum = rowMaximum(row, C);
      if (!maximum.finite) return false;
      const double best = maximum.value;
      double p = 0.0;
      if (holdsProbabilities[r / S]) {
        p = best < 0.0 ? 0.0 : (best > 1.0 ? 1.0 : best);
      } else {
        double denominator = 0.0;
        for (std::uint64_t c = 0; c < C; ++c) denominator += std::exp(static_cast<double>(row[c]) - best);
        p = denominator > 0.0 ? 1.0 / denominator : 0.0;
      }
      output.indices[r] = maximum.index;
      output.probabilities[r] = p;
    }
    return true;
  };
  // The scan reads tens of megabytes once: it is bound by memory, which several cores read
  // faster than one. Small outputs stay on this thread.
  const std::uint64_t rows = B * S;
  const std::uint64_t parts = std::clamp<std::uint64_t>(rows * C / kScoresPerPart, 1, std::max(threads, 1));
  std::vector<char> finished(parts, 0);
  {
    std::vector<std::jthread> helpers;
    for (std::uint64_t part = 1; part < parts; ++part)
      helpers.emplace_back([&, part] { finished[part] = reduce(rows * part / parts, rows * (part + 1) / parts); });
    finished[0] = reduce(0, rows / parts);
  }
  if (std::find(finished.begin(), finished.end(), 0) != finished.end()) return nonFinite();
  return {};
}

Expected<void> CompactOcrCtcOutput(OrtValue* value, OcrCompactOutput& output, int threads) {
  const auto start = MonotonicNow();
  if (value == nullptr) return RuntimeFailure("runtime returned a null output tensor.");
  const OrtApi* api = GetOrtApi();
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (OrtStatus* status = api->GetTensorTypeAndShape(value, &info)) return RuntimeFailure(status);
  std::size_t rank = 0;
  if (OrtStatus* status = api->GetDimensionsCount(info, &rank)) {
    api->ReleaseTensorTypeAndShapeInfo(info);
    return RuntimeFailure(status);
  }
  if (rank != 3) {
    api->ReleaseTensorTypeAndShapeInfo(info);
    return InvalidTensor("compact OCR rec output must have rank 3.");
  }
  std::vector<std::int64_t> dims(3);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  OrtStatus* status = api->GetDimensions(info, dims.data(), 3);
  if (status == nullptr) status = api->GetTensorElementType(info, &type);
  api->ReleaseTensorTypeAndShapeInfo(info);
  if (status != nullptr) return RuntimeFailure(status);
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) return InvalidTensor("compact OCR rec output must be float32.");
  if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1)
    return InvalidTensor("compact OCR rec output shape dimensions must be positive.");
  const auto B = static_cast<std::uint64_t>(dims[0]);
  const auto S = static_cast<std::uint64_t>(dims[1]);
  const auto C = static_cast<std::uint64_t>(dims[2]);
  if (C >= (std::uint64_t{1} << 32)) return InvalidTensor("compact OCR rec classes exceed uint32 index capacity.");
  const Expected<std::uint64_t> byteCount = TensorByteCount(dims, 4);
  if (!byteCount) return byteCount.error();
  if (mulOverflows(B, S) || mulOverflows(B * S, C))
    return InvalidTensor("compact OCR rec output element count overflows size_t.");
  const std::uint64_t elements = B * S * C;
  if (elements > (std::uint64_t{1} << 62) - 1 || *byteCount != 4 * elements)
    return InvalidTensor("compact OCR rec output byte count is invalid.");
  void* data = nullptr;
  if (OrtStatus* dataStatus = api->GetTensorMutableData(value, &data)) return RuntimeFailure(dataStatus);
  if (data == nullptr) return RuntimeFailure("runtime returned a null compact output buffer.");
  if (B * S > (std::uint64_t{1} << 61) - 1) return InvalidTensor("compact OCR rec output size overflows size_t.");
  output.sourceShape = dims;
  output.batch = B;
  output.steps = S;
  output.classes = C;
  output.legacyEquivalentBytes = 4 * elements;
  output.compactBytes = 12 * B * S;
  if (auto reduced = CompactOcrCtcScores(static_cast<const float*>(data), output, threads); !reduced) return reduced;
  output.postprocessMs = ElapsedMsSince(start);
  return {};
}

Json BuildOcrCompactPayload(OcrCompactOutput& output) {
  const auto indexBytes = PackUInt32LittleEndian(output.indices);
  std::vector<std::uint64_t> bits;
  bits.reserve(output.probabilities.size());
  for (const double p : output.probabilities) bits.push_back(std::bit_cast<std::uint64_t>(p));
  const auto probabilityBytes = PackUInt64LittleEndian(bits);
  output.compactBytes = indexBytes.size() + probabilityBytes.size();
  const auto start = MonotonicNow();
  auto indices = EncodeBase64(indexBytes);
  auto probabilities = EncodeBase64(probabilityBytes);
  output.encodeMs = ElapsedMsSince(start);
  return Json{{"output_mode", kCompactOutputMode},
              {"source_shape", Json::array({output.sourceShape[0], output.sourceShape[1], output.sourceShape[2]})},
              {"batch", output.batch},
              {"steps", output.steps},
              {"classes", output.classes},
              {"indices_dtype", "uint32_le"},
              {"probabilities_dtype", "float64_le"},
              {"indices_base64", std::move(indices)},
              {"probabilities_base64", std::move(probabilities)},
              {"legacy_equivalent_output_bytes", output.legacyEquivalentBytes},
              {"compact_output_bytes", output.compactBytes}};
}

}  // namespace worker
