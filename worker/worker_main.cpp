#include "worker/worker_main.h"

#include "platform/onnx_runtime/ort_api.h"

#include "common/json_line.h"
#include "worker/freed_memory.h"
#include "worker/line_reader.h"
#include "worker/single_tensor_run.h"

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace worker {

namespace {

// The most an unprivileged process may ask for by default (/proc/sys/fs/pipe-max-size).
constexpr int kPipeBufferBytes = 1 << 20;
// Far longer than the gaps between the runs of one OCR request or one translation.
constexpr std::chrono::seconds kIdleAfter{2};
constexpr std::size_t kOutputModeNameMaxBytes = 1024;

}  // namespace

WorkerLoop::WorkerLoop(std::ostream& out, LoadEnvironment environment)
    : environment_(std::move(environment)), writer_(out, environment_.checkCpuGuard) {}

WorkerLoop::~WorkerLoop() { Clear(); }

void WorkerLoop::Clear() {
  // Decode states go first: they refer to sessions by id.
  decodeStates_.clear();
  sessions_.clear();
}

void WorkerLoop::WriteHello() {
  writer_.WriteLine(Json{{"type", "hello"},
                         {"protocol", 1},
                         {"host", "tolvane-inference-worker"},
                         {"pid", static_cast<std::uint64_t>(::getpid())},
                         {"capabilities", Json::array({kCompactOutputMode, "small100_decode_state_v1"})},
                         {"cpu_policy", DescribeCpuPolicy(environment_.checkCpuGuard())}});
}

void WorkerLoop::Serve(int fd) {
  LineReader reader(fd, kIdleAfter, ReturnFreedMemory);
  std::string_view line;
  while (reader.next(line)) {
    if (!HandleLine(line)) break;
  }
  Clear();
}

bool WorkerLoop::HandleLine(std::string_view line) {
  // The text-mode input layer of the protocol drops the CR of a CRLF line end.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return true;
  // A line that does not parse, nesting too deep included, gets no reply.
  RequestLine parsed = ParseRequestLine(line, &spareTensor_);
  const Json& request = parsed.value;
  if (request.is_discarded() || !request.is_object()) return true;
  std::string type;
  ReadStringField(request, "type", type);
  if (type == "shutdown") {
    writer_.WriteLine(Json{{"type", "shutdown_ack"}});
    return false;
  }
  if (type == "cancel") {
    writer_.WriteWorkerError(request, "cancelled", "Request cancellation acknowledged.", 1, nullptr);
  } else if (type == "run") {
    ServeRun(request, parsed.base64DecodeMs);
  }
  // The next request decodes into these pages.
  if (const auto data = parsed.value.find(common::kBase64DataKey); data != parsed.value.end() && data->is_binary())
    spareTensor_ = std::move(static_cast<std::vector<std::uint8_t>&>(data->get_binary()));
  return true;
}

void WorkerLoop::ServeRun(const Json& request, double lineDecodeMs) {
  const int cpuThreads = ResolveCpuThreads(request);
  if (IsDeadlineExceeded(request)) {
    writer_.WriteWorkerError(request, "deadline_exceeded", "Worker request deadline exceeded.", cpuThreads, nullptr);
    return;
  }
  std::string op;
  ReadStringField(request, "op", op);
  const bool diagnostic = IsDiagnosticRequest(request);
  RunTimings timingsRecord;
  RunTimings* timings = diagnostic ? &timingsRecord : nullptr;
  // Tensor texts were decoded while the line was read.
  if (timings && lineDecodeMs > 0.0) timings->base64DecodeMs = lineDecodeMs;
  const auto& guard = environment_.checkCpuGuard;

  // Failure line of a session-bound operation: the base report with the timings so far.
  const auto failWithBase = [&](const WorkerError& error, Json report) {
    if (timings) AddRunTimings(report, *timings);
    writer_.WriteWorkerError(request, error.code, error.message, cpuThreads, &report);
  };
  const auto succeedVerified = [&](Json payload, double encodeMs) {
    Json report = BuildVerifiedReport(request, sessions_, guard);
    if (timings) AddRunTimings(report, *timings);
    writer_.WriteWorkerResult(request, true, std::move(payload), cpuThreads, &report, encodeMs);
  };

  if (op == "load_model") {
    auto outcome = LoadModelSession(request, sessions_, nextSessionId_, environment_);
    const Json* report = outcome.report.is_object() ? &outcome.report : nullptr;
    if (!outcome.ok) {
      writer_.WriteWorkerError(request, "load_failed", outcome.error, cpuThreads, report);
      return;
    }
    const auto& session = *sessions_.at(outcome.sessionId);
    writer_.WriteWorkerResult(request, true,
                              Json{{"session_id", outcome.sessionId}, {"inputs", session.inputs},
                                   {"outputs", session.outputs}},
                              cpuThreads, report, -1.0);
  } else if (op == "run") {
    std::string mode = kRawOutputMode;
    if (const auto member = request.find("output_mode"); member != request.end()) {
      // A mode of another type is answered as an unsupported mode named by its JSON text; a mode
      // is a short name, so a longer one is named by its start (it is written twice in the answer).
      mode = member->is_string() ? member->get<std::string>() : SerializeLine(*member);
      if (mode.size() > kOutputModeNameMaxBytes) {
        mode.resize(kOutputModeNameMaxBytes);
        mode += "...";
      }
    }
    const bool compactMode = mode == kCompactOutputMode;
    Json base = BuildBaseReport(request, sessions_, guard);
    if (mode != kRawOutputMode && !compactMode) {
      base["output_mode"] = mode;
      base["compact_used"] = false;
      writer_.WriteWorkerError(request, "unsupported_output_mode", "Unsupported inference output_mode: " + mode,
                               cpuThreads, &base);
      return;
    }
    RawTensorOutput raw;
    if (!compactMode) raw.bytes = std::move(spareOutput_);
    OcrCompactOutput compact;
    if (const auto ran = RunSingleTensor(request, sessions_, raw, compact, compactMode, timings); !ran) {
      base["output_mode"] = mode;
      base["compact_used"] = compactMode;
      failWithBase(ran.error(), std::move(base));
      return;
    }
    Json report = BuildVerifiedReport(request, sessions_, guard);
    if (timings) AddRunTimings(report, *timings);
    report["output_mode"] = mode;
    report["compact_used"] = compactMode;
    const std::uint64_t legacy = compactMode ? compact.legacyEquivalentBytes : raw.bytes.size();
    const std::uint64_t compactBytes = compactMode ? compact.compactBytes : raw.bytes.size();
    report["legacy_equivalent_output_bytes"] = legacy;
    report["compact_output_bytes"] = compactBytes;
    const double ratio = compactMode ? (legacy == 0 ? 0.0 : static_cast<double>(compactBytes) / legacy) : 1.0;
    report["compact_reduction_ratio"] = ratio;
    report["compact_reduction_percent"] = compactMode ? (1.0 - ratio) * 100.0 : 0.0;
    report["compact_postprocess_ms"] = compactMode ? compact.postprocessMs : 0.0;
    double encodeMs = -1.0;
    Json payload;
    if (compactMode) {
      payload = BuildOcrCompactPayload(compact);
      report["compact_encode_ms"] = compact.encodeMs;
    } else {
      report["compact_encode_ms"] = 0.0;
      const auto start = MonotonicNow();
      payload = BuildRawTensorPayload(std::move(raw));
      if (diagnostic) encodeMs = ElapsedMsSince(start);
    }
    Json written = writer_.WriteWorkerResult(request, true, std::move(payload), cpuThreads, &report, encodeMs);
    // The next output is copied into these pages.
    if (const auto data = written.find("data_base64"); data != written.end() && data->is_binary())
      spareOutput_ = std::move(static_cast<std::vector<std::uint8_t>&>(data->get_binary()));
  } else if (op == "run_multi") {
    Expected<TensorResults> results = RunMultiTensor(request, sessions_, timings);
    if (!results) {
      failWithBase(results.error(), BuildBaseReport(request, sessions_, guard));
      return;
    }
    const auto start = MonotonicNow();
    Json outputs = Json::object();
    for (auto& [name, output] : *results) outputs[name] = BuildRawTensorPayload(std::move(output));
    succeedVerified(Json{{"outputs", std::move(outputs)}}, diagnostic ? ElapsedMsSince(start) : -1.0);
  } else if (op == "small100_decode_begin") {
    const Expected<std::string> stateId = Small100DecodeBegin(request, sessions_, decodeStates_, decodeStateCounter_, timings);
    if (!stateId) {
      failWithBase(stateId.error(), BuildBaseReport(request, sessions_, guard));
      return;
    }
    succeedVerified(Json{{"decode_state_id", *stateId}}, -1.0);
  } else if (op == "small100_decode_step") {
    const Expected<std::int64_t> nextToken = Small100DecodeStep(request, sessions_, decodeStates_, timings);
    if (!nextToken) {
      failWithBase(nextToken.error(), BuildBaseReport(request, sessions_, guard));
      return;
    }
    succeedVerified(Json{{"next_token", *nextToken}}, -1.0);
  } else if (op == "small100_decode_end") {
    Json base = BuildBaseReport(request, sessions_, guard);
    if (const auto ended = Small100DecodeEnd(request, decodeStates_); !ended) {
      writer_.WriteWorkerError(request, ended.error().code, ended.error().message, cpuThreads, &base);
      return;
    }
    writer_.WriteWorkerResult(request, true, Json::object(), cpuThreads, &base, -1.0);
  } else if (op == "unload") {
    Unload(request, cpuThreads);
  } else {
    writer_.WriteWorkerError(request, "bad_operation", "Unknown worker operation.", cpuThreads, nullptr);
  }
}

void WorkerLoop::Unload(const Json& request, int cpuThreads) {
  std::uint64_t id = 0;
  if (!ReadUInt64Field(request, "session_id", id)) {
    writer_.WriteWorkerError(request, "bad_args", "unload requires session_id.", cpuThreads, nullptr);
    return;
  }
  Json report;
  if (const auto it = sessions_.find(id); it != sessions_.end() && it->second) {
    const auto& stored = it->second->storedReport;
    const auto verified = stored.find("actual_run_verified");
    report = RestampSessionReport(stored, request,
                                  verified != stored.end() && verified->is_boolean() && verified->get<bool>());
  } else {
    report = BuildMissingSessionReport(request, environment_.checkCpuGuard());
  }
  std::erase_if(decodeStates_, [id](const auto& entry) {
    return entry.second->encoderSessionId == id || entry.second->decoderSessionId == id;
  });
  sessions_.erase(id);
  writer_.WriteWorkerResult(request, true, Json::object(), cpuThreads, &report, -1.0);
}

int WorkerMain() {
  std::ios::sync_with_stdio(false);
  KeepFreedMemoryForReuse();
  platform::FlushDenormalsOnThisThread();  // this thread runs every session
  // Tensor lines run to tens of megabytes; larger pipe buffers mean fewer hand-overs between
  // the two processes. Best effort: stdio may be no pipe, or the system may refuse the size.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) ::fcntl(fd, F_SETPIPE_SZ, kPipeBufferBytes);
  WorkerLoop loop(std::cout);
  loop.WriteHello();
  loop.Serve(STDIN_FILENO);
  return 0;
}

}  // namespace worker
