#include "host/inference/inference_host.h"

#include "worker/ocr_ctc_compact.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "common/json_fields.h"
#include "host/inference/channel_arguments.h"
#include "host/inference/gui_thread_poster.h"
#include "platform/onnx_runtime/ort_api.h"
#include "host/inference/tensor_bytes.h"
#include "worker/ocr_ctc_compact.h"

namespace host {

namespace {

constexpr char kChannelName[] = "app.inference";
constexpr char kBadArgs[] = "INFERENCE_BAD_ARGS";
constexpr char kNoSession[] = "INFERENCE_NO_SESSION";
constexpr char kShutdown[] = "INFERENCE_SHUTDOWN";
constexpr char kLoadFailed[] = "INFERENCE_LOAD_FAILED";
constexpr char kRunFailed[] = "INFERENCE_RUN_FAILED";
constexpr char kUnknownSession[] = "Unknown sessionId.";
constexpr char kPolicyUnavailable[] = "INFERENCE_RESOURCE_POLICY_UNAVAILABLE";
constexpr char kIsTornDown[] = "Inference host is torn down.";
constexpr char kTornDownWhilePending[] = "Inference host torn down.";
constexpr char kLoadThreadFailed[] = "Unable to start load worker.";
constexpr char kRunThreadFailed[] = "Unable to start inference worker.";

bool worksWithoutCpuGuard(const QString& method) {
  return method == "unload" || method == "cancelTranslation" || method == "unloadTranslation";
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The integer items of a shape list in order; items of other types are passed over.
std::vector<std::int64_t> integerItems(const common::Json* list) {
  std::vector<std::int64_t> items;
  if (list == nullptr || !list->is_array()) return items;
  for (const common::Json& item : *list) {
    if (item.is_number_integer()) items.push_back(item.get<std::int64_t>());
  }
  return items;
}

std::vector<std::uint8_t> takeBytes(common::Json* value) {
  if (value == nullptr || !value->is_binary()) return {};
  return std::move(static_cast<std::vector<std::uint8_t>&>(value->get_binary()));
}

common::Json tensorReply(const std::vector<std::int64_t>& shape, const std::vector<std::uint8_t>& data) {
  common::Json reply = common::Json::object();
  reply["shape"] = shape;
  reply["data"] = common::Json::binary(data);
  return reply;
}

bool startDetached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::optional<platform::MethodReply> takeFrom(std::unordered_map<std::int64_t, platform::MethodReply>& pending,
                                              std::int64_t pendingId) {
  auto it = pending.find(pendingId);
  if (it == pending.end()) return std::nullopt;
  platform::MethodReply reply = std::move(it->second);
  pending.erase(it);
  return reply;
}

}  // namespace

InferenceHost::InferenceHost(CpuGuardCheck cpuGuardInForce, int logicalProcessors)
    : cpuGuardInForce_(std::move(cpuGuardInForce)),
      logicalProcessors_(logicalProcessors),
      poster_(std::make_shared<GuiThreadPoster>()) {}

InferenceHost::~InferenceHost() {
  tearDown();
  // Completions still queued or yet to come are dropped with their records.
  poster_->close();
}

void InferenceHost::setUp(platform::BinaryMessenger& messenger, QWidget* /*window*/) {
  // Completions come back through the host's own GUI-thread receiver, so the window is not needed.
  {
    std::lock_guard lock(mutex_);
    if (onnxSessions_.empty() && pendingRuns_.empty() && pendingLoads_.empty() && pendingMultiRuns_.empty() &&
        translationSessions_.empty() && pendingTranslationRuns_.empty() && pendingTranslationLoads_.empty()) {
      tornDown_ = false;
    }
  }
  channel_ = std::make_unique<platform::MethodChannel>(messenger, kChannelName);
  channel_->setMethodCallHandler(
      [this](const platform::MethodCall& call, Reply reply) { handleMethodCall(call, std::move(reply)); });
}

void InferenceHost::receive(const QByteArray& message, platform::BinaryReply reply) {
  platform::MethodChannel::dispatch([this](const platform::MethodCall& call, Reply answer) { handleMethodCall(call, std::move(answer)); },
                                    message, std::move(reply));
}

void InferenceHost::tearDown() {
  PendingReplies runs;
  PendingReplies loads;
  PendingReplies multiRuns;
  PendingReplies translationRuns;
  PendingReplies translationLoads;
  SessionMap<TranslationNativeRuntime> translationSessions;
  SessionMap<SessionEntry> sessions;
  {
    std::lock_guard lock(mutex_);
    tornDown_ = true;
    runs = std::exchange(pendingRuns_, {});
    loads = std::exchange(pendingLoads_, {});
    multiRuns = std::exchange(pendingMultiRuns_, {});
    translationRuns = std::exchange(pendingTranslationRuns_, {});
    translationLoads = std::exchange(pendingTranslationLoads_, {});
    for (auto& [key, cancelled] : runningTranslations_) cancelled->exchange(true);
    runningTranslations_.clear();
    translationSessions = std::exchange(translationSessions_, {});
    sessions = std::exchange(onnxSessions_, {});
  }
  for (PendingReplies* pending : {&runs, &loads, &multiRuns}) {
    for (auto& [id, reply] : *pending) reply.error(kShutdown, kTornDownWhilePending);
  }
  for (PendingReplies* pending : {&translationRuns, &translationLoads}) {
    for (auto& [id, reply] : *pending) reply.error("TRANSLATION_SHUTDOWN", "Translation host torn down.");
  }
  // A runtime or session that a running job still holds lives on until that job ends.
  translationSessions.clear();
  sessions.clear();
  channel_.reset();
}

void InferenceHost::handleMethodCall(const platform::MethodCall& call, Reply reply) {
  const bool guardInForce = cpuGuardInForce_ && cpuGuardInForce_();
  if (!guardInForce && !worksWithoutCpuGuard(call.method)) {
    reply.error(kPolicyUnavailable, "CPU hard cap could not be applied; local inference is blocked.");
    return;
  }
  if (call.method == "loadModel") {
    handleLoadModel(call.arguments, std::move(reply));
  } else if (call.method == "run") {
    handleRun(call.arguments, std::move(reply));
  } else if (call.method == "runMulti") {
    handleRunMulti(call.arguments, std::move(reply));
  } else if (call.method == "unload") {
    handleUnload(call.arguments, std::move(reply));
  } else if (call.method == "loadTranslationModel") {
    handleLoadTranslationModel(call.arguments, std::move(reply));
  } else if (call.method == "runTranslation") {
    handleRunTranslation(call.arguments, std::move(reply));
  } else if (call.method == "cancelTranslation") {
    handleCancelTranslation(call.arguments, std::move(reply));
  } else if (call.method == "unloadTranslation") {
    handleUnloadTranslation(call.arguments, std::move(reply));
  } else {
    reply.notImplemented();
  }
}

bool InferenceHost::startJob(Job job) {
  jobs_->add();
  const bool started = startDetached([job = std::move(job), poster = poster_, jobs = jobs_]() mutable {
    std::function<void()> complete = job();
    // What the job holds (a session or runtime among it) goes before the job counts as done.
    job = nullptr;
    // A failed post means the host is gone; its teardown has answered the request already, and the
    // record goes with this thread.
    if (complete) poster->post(std::move(complete));
    jobs->remove();
  });
  if (!started) jobs_->remove();
  return started;
}

CpuCapEvidence InferenceHost::cpuCapEvidence() const {
  // The guard's three flags are only ever set together, and its percent is 70 once it has run.
  const bool inForce = cpuGuardInForce_ && cpuGuardInForce_();
  return {inForce, 70, inForce};
}

std::optional<platform::MethodReply> InferenceHost::takePending(PendingReplies& pending, std::int64_t pendingId) {
  std::lock_guard lock(mutex_);
  return takeFrom(pending, pendingId);
}

std::optional<platform::MethodReply> InferenceHost::claimCompletion(PendingReplies& pending, std::int64_t pendingId,
                                                                   const std::function<void()>& whileLocked) {
  std::lock_guard lock(mutex_);
  if (tornDown_) return std::nullopt;
  std::optional<Reply> reply = takeFrom(pending, pendingId);
  if (reply && whileLocked) whileLocked();
  return reply;
}

template <class Completion>
std::optional<platform::MethodReply> InferenceHost::claimRunSuccess(PendingReplies& pending, const Completion& completion) {
  std::optional<Reply> reply = claimCompletion(pending, completion.pendingId);
  if (reply && !completion.ok) {
    reply->error(kRunFailed, QString::fromStdString(completion.failure));
    return std::nullopt;
  }
  return reply;
}

std::shared_ptr<SessionEntry> InferenceHost::onnxSessionFor(std::int64_t sessionId, const Reply& reply) {
  auto it = findSession(onnxSessions_, sessionId, reply, kNoSession, kUnknownSession);
  return it == onnxSessions_.end() ? nullptr : it->second;
}

bool InferenceHost::refuseWhenTornDown(const Reply& reply) const {
  if (tornDown_) reply.error(kShutdown, kIsTornDown);
  return tornDown_;
}

void InferenceHost::handleLoadModel(const Json& arguments, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    if (refuseWhenTornDown(reply)) return;
  }
  std::string path = common::stringOf(arguments, "path").value_or("");
  const int threads = intraOpThreadCount(common::memberOf(arguments, "executionPlan"), logicalProcessors_);
  if (path.empty()) {
    reply.error(kBadArgs, "loadModel requires 'path'.");
    return;
  }
  if (platform::GetOrtApi() == nullptr) {
    reply.error(kLoadFailed, "ONNX Runtime API unavailable.");
    return;
  }
  std::int64_t pendingId = 0;
  {
    std::lock_guard lock(mutex_);
    if (refuseWhenTornDown(reply)) return;
    pendingId = nextLoadId_++;
    pendingLoads_.emplace(pendingId, std::move(reply));
  }
  auto work = [path = std::move(path), threads](OnnxLoadCompletion& completion) {
    loadOnnxSession(path, threads, completion);
  };
  startPendingJob(pendingLoads_, pendingId, std::move(work), &InferenceHost::completeLoad, kLoadFailed,
                  kLoadThreadFailed);
}

void InferenceHost::handleRun(const Json& arguments, Reply reply) {
  if (!arguments.is_object()) {
    reply.error(kBadArgs, "run requires a map.");
    return;
  }
  Json owned = arguments;
  const std::int64_t sessionId = common::integerOf(owned, "sessionId").value_or(0);
  std::string inputName = common::stringOf(owned, "inputName").value_or("");
  std::string outputName = common::stringOf(owned, "outputName").value_or("");
  std::vector<std::int64_t> shape = integerItems(common::memberOf(owned, "shape"));
  std::vector<std::uint8_t> data = takeBytes(owned.contains("data") ? &owned["data"] : nullptr);
  // Optional: the compact OCR recogniser output, as the worker gives it.
  const std::string outputMode = common::stringOf(owned, "outputMode").value_or("");
  if (sessionId < 1 || inputName.empty() || outputName.empty()) {
    reply.error(kBadArgs, "run requires sessionId/inputName/shape/data/outputName.");
    return;
  }
  if (!outputMode.empty() && outputMode != worker::kCompactOutputMode && outputMode != worker::kRawOutputMode) {
    reply.error(kBadArgs, "run outputMode is not supported.");
    return;
  }
  const bool compact = outputMode == worker::kCompactOutputMode;
  if (std::string failure = checkTensorBytes(shape, 4, data.size()); !failure.empty()) {
    reply.error(kBadArgs, QString::fromStdString(failure));
    return;
  }
  std::shared_ptr<SessionEntry> entry;
  std::int64_t pendingId = 0;
  {
    std::lock_guard lock(mutex_);
    entry = onnxSessionFor(sessionId, reply);
    if (!entry) return;
    if (entry->session == nullptr || !contains(entry->inputNames, inputName) ||
        !contains(entry->outputNames, outputName)) {
      reply.error(kBadArgs, "run inputName/outputName is not in the loaded session.");
      return;
    }
    pendingId = nextRunId_++;
    pendingRuns_.emplace(pendingId, std::move(reply));
  }
  auto work = [entry = std::move(entry), inputName = std::move(inputName), outputName = std::move(outputName),
               shape = std::move(shape), data = std::move(data), compact](OnnxRunCompletion& completion) mutable {
    runOnnxSession(*entry, inputName, outputName, shape, data, compact, completion);
  };
  startPendingJob(pendingRuns_, pendingId, std::move(work), &InferenceHost::completeRun, kRunFailed,
                  kRunThreadFailed);
}

void InferenceHost::handleRunMulti(const Json& arguments, Reply reply) {
  if (!arguments.is_object()) {
    reply.error(kBadArgs, "runMulti requires a map.");
    return;
  }
  Json owned = arguments;
  const std::int64_t sessionId = common::integerOf(owned, "sessionId").value_or(0);
  std::string failure;
  std::vector<HostTensor> inputs;
  Json* inputList = owned.contains("inputs") ? &owned["inputs"] : nullptr;
  if (inputList == nullptr) {
    failure = "runMulti inputs are required.";
  } else if (!inputList->is_array()) {
    failure = "runMulti inputs must be a list.";
  } else {
    for (Json& item : *inputList) {
      if (!item.is_object()) {
        failure = "runMulti inputs must be maps.";
        break;
      }
      HostTensor tensor{common::stringOf(item, "name").value_or(""), common::stringOf(item, "dtype").value_or(""), {}, {}};
      std::optional<TensorDtype> dtype = parseTensorDtype(tensor.dtype);
      if (tensor.name.empty() || !dtype) {
        failure = "runMulti input requires a supported explicit dtype.";
        break;
      }
      const Json* shape = common::memberOf(item, "shape");
      if (shape == nullptr) {
        failure = "runMulti input shape is required.";
      } else if (!shape->is_array()) {
        failure = "runMulti input shape must be a list.";
      } else {
        for (const Json& dimension : *shape) {
          if (!dimension.is_number_integer()) {
            failure = "runMulti input shape dimensions must be integers.";
            break;
          }
          tensor.shape.push_back(dimension.get<std::int64_t>());
        }
      }
      Json* data = item.contains("data") ? &item["data"] : nullptr;
      if (data == nullptr) {
        failure = "runMulti input data is required.";
      } else if (!data->is_binary()) {
        failure = "runMulti input data must be bytes.";
      }
      if (!failure.empty()) break;
      tensor.data = takeBytes(data);
      failure = checkTensorBytes(tensor.shape, dtype->elementSize, tensor.data.size());
      if (!failure.empty()) break;
      inputs.push_back(std::move(tensor));
    }
  }
  std::vector<std::string> outputs;
  if (failure.empty()) {
    const Json* outputList = common::memberOf(owned, "outputs");
    if (outputList == nullptr) {
      failure = "runMulti outputs are required.";
    } else if (!outputList->is_array()) {
      failure = "runMulti outputs must be a list.";
    } else {
      for (const Json& item : *outputList) {
        if (!item.is_string()) {
          failure = "runMulti output names must be strings.";
          break;
        }
        std::string name = item.get<std::string>();
        if (name.empty() || contains(outputs, name)) {
          failure = "runMulti outputs must contain unique non-empty names.";
          break;
        }
        outputs.push_back(std::move(name));
      }
    }
  }
  if (sessionId < 1 || inputs.empty() || outputs.empty() || !failure.empty()) {
    reply.error(kBadArgs, failure.empty() ? QStringLiteral("runMulti requires sessionId/inputs/outputs.")
                                          : QString::fromStdString(failure));
    return;
  }
  std::shared_ptr<SessionEntry> entry;
  std::int64_t pendingId = 0;
  {
    std::lock_guard lock(mutex_);
    entry = onnxSessionFor(sessionId, reply);
    if (!entry) return;
    if (entry->session == nullptr) {
      reply.error(kNoSession, "Session is no longer valid.");
      return;
    }
    for (const HostTensor& tensor : inputs) {
      if (!contains(entry->inputNames, tensor.name)) {
        reply.error(kBadArgs, "runMulti input name is not in the loaded session.");
        return;
      }
    }
    for (const std::string& name : outputs) {
      if (!contains(entry->outputNames, name)) {
        reply.error(kBadArgs, "runMulti output name is not in the loaded session.");
        return;
      }
    }
    pendingId = nextRunId_++;
    pendingMultiRuns_.emplace(pendingId, std::move(reply));
  }
  auto work = [entry = std::move(entry), inputs = std::move(inputs),
               outputs = std::move(outputs)](OnnxRunMultiCompletion& completion) mutable {
    runOnnxSessionMulti(*entry, inputs, outputs, completion);
  };
  startPendingJob(pendingMultiRuns_, pendingId, std::move(work), &InferenceHost::completeRunMulti, kRunFailed,
                  kRunThreadFailed);
}

void InferenceHost::handleUnload(const Json& arguments, Reply reply) {
  const std::int64_t sessionId = common::integerOf(arguments, "sessionId").value_or(0);
  if (sessionId < 1) {
    reply.error(kBadArgs, "unload requires a valid sessionId.");
    return;
  }
  std::shared_ptr<SessionEntry> entry;
  {
    std::lock_guard lock(mutex_);
    auto it = findSession(onnxSessions_, sessionId, reply, kNoSession, kUnknownSession);
    if (it == onnxSessions_.end()) return;
    entry = std::move(it->second);
    onnxSessions_.erase(it);
  }
  // Released here unless a running job still holds the entry.
  entry.reset();
  reply.success(nullptr);
}

void InferenceHost::completeLoad(const OnnxLoadCompletion& completion) {
  auto claimed = claimLoadCompletion(pendingLoads_, completion.pendingId,
                                     completion.ok ? completion.entry : nullptr, onnxSessions_);
  if (!claimed) return;
  auto& [reply, sessionId] = *claimed;
  if (sessionId == 0) {
    reply.error(kLoadFailed, QString::fromStdString(completion.failure));
    return;
  }
  Json answer = Json::object();
  answer["sessionId"] = sessionId;
  answer["inputs"] = completion.entry->inputNames;
  answer["outputs"] = completion.entry->outputNames;
  reply.success(answer);
}

void InferenceHost::completeRun(const OnnxRunCompletion& completion) {
  std::optional<Reply> reply = claimRunSuccess(pendingRuns_, completion);
  if (!reply) return;
  if (completion.compact) {
    reply->success(*completion.compact);
    return;
  }
  reply->success(tensorReply(completion.shape, completion.data));
}

void InferenceHost::completeRunMulti(const OnnxRunMultiCompletion& completion) {
  std::optional<Reply> reply = claimRunSuccess(pendingMultiRuns_, completion);
  if (!reply) return;
  Json outputs = Json::object();
  for (const HostTensor& tensor : completion.outputs) {
    Json value = tensorReply(tensor.shape, tensor.data);
    value["dtype"] = tensor.dtype;
    outputs[tensor.name] = std::move(value);
  }
  Json answer = Json::object();
  answer["outputs"] = std::move(outputs);
  reply->success(answer);
}

}  // namespace host
