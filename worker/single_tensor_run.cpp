#include "worker/single_tensor_run.h"

#include <limits>

namespace worker {

namespace {

WorkerError runFailed(std::string message) { return {kRunFailedCode, std::move(message)}; }

}  // namespace

Expected<void> RunSingleTensor(const Json& request, SessionTable& sessions, RawTensorOutput& raw,
                               OcrCompactOutput& compact, bool compactMode, RunTimings* timings) {
  std::uint64_t id = 0;
  std::string inputName, outputName, dtype;
  if (!ReadUInt64Field(request, "session_id", id) || !ReadStringField(request, "input_name", inputName) ||
      !ReadStringField(request, "output_name", outputName) || !ReadStringField(request, "dtype", dtype) ||
      !HasTensorData(request)) {
    return runFailed("run requires session_id, names, shape and data.");
  }
  Expected<std::vector<std::int64_t>> parsedShape = ParseTensorShape(request, "shape");
  if (!parsedShape) return RecodedAs(kRunFailedCode, parsedShape.error());
  const std::vector<std::int64_t> shape = std::move(parsedShape).value();
  WorkerSession* session = FindSession(sessions, id);
  if (session == nullptr) return runFailed("unknown session_id.");
  if (dtype != "float32" || !ContainsName(session->inputs, inputName) || !ContainsName(session->outputs, outputName))
    return runFailed("run tensor contract does not match the loaded session.");
  std::vector<std::uint8_t> decoded;
  auto start = MonotonicNow();
  const Expected<const std::vector<std::uint8_t>*> data = TensorDataBytes(request, decoded);
  if (timings) AddTiming(timings->base64DecodeMs, ElapsedMsSince(start));
  if (!data) return RecodedAs(kRunFailedCode, data.error());
  const auto& bytes = **data;
  if (timings) timings->tensorInputBytes = bytes.size();

  std::uint64_t count = 1;
  for (const auto dim : shape) {
    const auto d = static_cast<std::uint64_t>(dim);
    if (d != 0 && count > std::numeric_limits<std::uint64_t>::max() / d)
      return runFailed("tensor shape overflows size_t.");
    count *= d;
  }
  if (count > (std::uint64_t{1} << 62) - 1) {
    return runFailed("tensor byte count overflows size_t.");
  }
  if (bytes.size() != 4 * count) return runFailed("run data length does not match shape.");

  // The runtime only reads inputs; the cast is what its C signature asks for.
  const SessionInput input{session->session.get(), inputName.c_str(), outputName.c_str(), shape,
                           const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  if (compactMode) {
    // The pieces and the reduction share out to the threads the session was opened with, not
    // those a later request asks for.
    const Expected<void> done =
        RunCompactRecogniser(input, session->storedReport.value("cpu_threads", 1), session->rowItems, compact, timings);
    if (!done) return RecodedAs(kRunFailedCode, done.error());
    if (timings) timings->tensorOutputBytes = compact.compactBytes;
    return {};
  }
  Expected<std::vector<OrtValuePtr>> outputs = RunInPieces(input, RowPieces(input, 1), timings);
  if (!outputs) return RecodedAs(kRunFailedCode, outputs.error());
  start = MonotonicNow();
  const Expected<void> read = ReadOutputTensor(outputs->front().get(), true, raw);
  if (timings) {
    timings->outputReadbackMs = ElapsedMsSince(start);
    if (read) timings->tensorOutputBytes = raw.bytes.size();
  }
  if (!read) return RecodedAs(kRunFailedCode, read.error());
  return {};
}

}  // namespace worker
