#include "worker/session_run.h"

#include <algorithm>
#include <thread>

namespace worker {

std::vector<RowPiece> RowPieces(const SessionInput& input, int pieces) {
  const std::int64_t rows = input.shape.empty() ? 1 : input.shape[0];
  if (rows < 2 || input.bytes == 0 || pieces < 2) return {{0, rows}};
  const std::int64_t count = std::min<std::int64_t>(pieces, rows);
  std::vector<RowPiece> cut;
  for (std::int64_t p = 0; p < count; ++p) {
    const std::int64_t first = rows * p / count;
    cut.push_back({first, rows * (p + 1) / count - first});
  }
  return cut;
}

Expected<std::vector<OrtValuePtr>> RunInPieces(const SessionInput& input, const std::vector<RowPiece>& pieces,
                                               RunTimings* timings) {
  const OrtApi* api = GetOrtApi();
  auto start = MonotonicNow();
  OrtMemoryInfo* rawMemory = nullptr;
  OrtStatus* status = api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &rawMemory);
  OrtMemoryInfoPtr memory(rawMemory);
  const bool whole = pieces.size() == 1;
  const std::size_t rowBytes = whole ? 0 : input.bytes / static_cast<std::size_t>(input.shape[0]);
  std::vector<std::int64_t> shape(input.shape.begin(), input.shape.end());
  std::vector<OrtValuePtr> tensors;
  for (const RowPiece& piece : pieces) {
    if (status != nullptr) break;
    std::uint8_t* data = input.data;
    std::size_t bytes = input.bytes;
    if (!whole) {
      shape[0] = piece.count;
      data += static_cast<std::size_t>(piece.first) * rowBytes;
      bytes = static_cast<std::size_t>(piece.count) * rowBytes;
    }
    // The runtime wants a buffer even for no values.
    static std::uint8_t emptyTensor = 0;
    OrtValue* value = nullptr;
    status = api->CreateTensorWithDataAsOrtValue(memory.get(), bytes == 0 ? &emptyTensor : data, bytes, shape.data(),
                                                 shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value);
    tensors.emplace_back(value);
  }
  if (timings) timings->ortTensorCreateMs = ElapsedMsSince(start);
  if (status != nullptr) return RuntimeFailure(status);

  std::vector<OrtValue*> outputs(pieces.size(), nullptr);
  std::vector<OrtStatus*> statuses(pieces.size(), nullptr);
  const auto runPiece = [&](std::size_t p) {
    platform::FlushDenormalsOnThisThread();
    const char* inputNames[] = {input.inputName};
    const char* outputNames[] = {input.outputName};
    OrtValue* inputs[] = {tensors[p].get()};
    statuses[p] = api->Run(input.session, nullptr, inputNames, inputs, 1, outputNames, 1, &outputs[p]);
  };
  start = MonotonicNow();
  {
    std::vector<std::jthread> helpers;
    for (std::size_t p = 1; p < pieces.size(); ++p) helpers.emplace_back(runPiece, p);
    runPiece(0);
  }
  if (timings) timings->ortRunMs = ElapsedMsSince(start);
  std::vector<OrtValuePtr> owned;
  for (OrtValue* output : outputs) owned.emplace_back(output);
  // The first piece's failure is the batch's; the others' statuses are released unread.
  const auto failed = std::find_if(statuses.begin(), statuses.end(), [](OrtStatus* s) { return s != nullptr; });
  if (failed == statuses.end()) return owned;
  for (auto later = failed + 1; later != statuses.end(); ++later)
    if (*later != nullptr) api->ReleaseStatus(*later);
  return RuntimeFailure(*failed);
}

}  // namespace worker
