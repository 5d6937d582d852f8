#include "app/core/inference/native_inference_session.h"

#include "app/core/inference/inference_execution_plan_wire.h"
#include "app/core/inference/inference_worker_supervisor.h"
#include "app/core/inference/native_execution_report_wire.h"
#include "app/core/inference/native_reply_wire.h"
#include "app/core/inference/ocr_rec_compact_wire.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"
#include "platform/engine/method_channel.h"

namespace app {

namespace {

using common::Json;

constexpr auto kCompactCapability = "ocr_rec_ctc_compact_v1";
constexpr auto kDecodeStateCapability = "small100_decode_state_v1";

Json shapeJson(const std::vector<qint64>& shape) {
  Json list = Json::array();
  for (const qint64 dimension : shape) list.push_back(std::int64_t{dimension});
  return list;
}

Json bytesJson(const QByteArray& bytes) {
  return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A single-input, single-output worker run; `outputMode` asks for a compact output.
InferenceWorkerPayload workerRun(qint64 sessionId, const QString& inputName, const QString& outputName,
                                 const std::vector<qint64>& shape, const QByteArray& input,
                                 const InferenceExecutionPlan& plan, const char* outputMode = nullptr) {
  InferenceWorkerPayload payload(Json{{"op", "run"}});
  auto& fields = payload.fields;
  if (outputMode) fields["output_mode"] = outputMode;
  fields["session_id"] = std::int64_t{sessionId};
  fields["input_name"] = inputName.toStdString();
  fields["output_name"] = outputName.toStdString();
  fields["shape"] = shapeJson(shape);
  fields["dtype"] = "float32";
  fields["data_base64"] = payload.tensors.add(input);
  fields["execution_plan"] = encodeExecutionPlan(plan);
  return payload;
}

// The same run through the host's inference channel.
Json hostRun(qint64 sessionId, const QString& inputName, const QString& outputName, const std::vector<qint64>& shape,
             const QByteArray& input, const InferenceExecutionPlan& plan, const char* outputMode = nullptr) {
  Json arguments = {{"sessionId", std::int64_t{sessionId}},
                    {"inputName", inputName.toStdString()},
                    {"outputName", outputName.toStdString()},
                    {"shape", shapeJson(shape)},
                    {"data", bytesJson(input)},
                    {"executionPlan", encodeExecutionPlan(plan)}};
  if (outputMode) arguments["outputMode"] = outputMode;
  return arguments;
}

Json workerTensor(const NativeTensorInput& input, InferenceWorkerTensors& tensors) {
  return {{"name", input.name.toStdString()},
          {"shape", shapeJson(input.shape)},
          {"dtype", input.dtype.toStdString()},
          {"data_base64", tensors.add(input.data)}};
}

}  // namespace

void requireWorkerSuccess(const InferenceWorkerResult& result) {
  if (result.ok()) return;
  const auto text = [&](const char* key, const char* fallback) {
    const auto* value = common::memberOf(result.message, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromLatin1(fallback);
  };
  throw NativeInferenceError(
      QStringLiteral("Inference worker %1: %2").arg(text("error_code", "failed"), text("error_message", "request failed")));
}

QString NativeInferenceSession::timeId(const QString& prefix) const {
  return prefix + QString::number(f_.clock->wallMicros());
}

bool NativeInferenceSession::workerSupports(const QString& capability) const {
  return f_.supervisor && f_.supervisor->supportsCapability(capability);
}

QCoro::Task<InferenceWorkerResult> NativeInferenceSession::workerCall(InferenceWorkerPayload payload,
                                                                      InferencePriority priority, QString requestId) {
  co_return co_await f_.supervisor->run(std::move(payload), priority, std::move(requestId), f_.taskKind);
}

void NativeInferenceSession::record(const InferenceWorkerResult& result, InferencePriority priority,
                                    const QString& requestId) {
  requireWorkerSuccess(result);
  f_.lastExecutionReport =
      workerExecutionReport(result, priority, f_.modelLabel, requestId, f_.taskKind, f_.supervisor.get());
}

QCoro::Task<qint64> NativeInferenceSession::ensureLoaded(InferencePriority priority) {
  const auto& supervisor = *f_.supervisor;
  if (f_.sessionId > 0 && supervisor.state() == InferenceWorkerState::running &&
      f_.workerGeneration == supervisor.generation())
    co_return f_.sessionId;
  if (!f_.modelPath) throw NativeInferenceError(QStringLiteral("Worker session has no model path."));
  const QString requestId = timeId(QStringLiteral("reload-"));
  Json payload = {{"op", "load_model"},
                  {"path", f_.modelPath->toStdString()},
                  {"execution_plan", encodeExecutionPlan(f_.plan.withRequestId(requestId))}};
  const auto result = co_await workerCall(std::move(payload), priority, requestId);
  record(result, priority, requestId);
  const auto id = replyInteger(common::memberOf(result.message, "session_id"));
  if (!id) throw NativeInferenceError(QStringLiteral("Worker reload returned an invalid session."));
  f_.sessionId = *id;
  f_.workerGeneration = f_.supervisor->generation();
  co_return f_.sessionId;
}

QCoro::Task<NativeTensor> NativeInferenceSession::run(QByteArray input, InferenceExecutionPlan plan,
                                                      QString outputName, std::vector<qint64> shape) {
  const auto self = shared_from_this();
  const QString inputName = f_.inputs.value(0);
  if (!f_.supervisor) {
    Json arguments = hostRun(f_.sessionId, inputName, outputName, shape, input, plan);
    const Json reply = co_await callHostInference(f_.channel, QStringLiteral("run"), std::move(arguments));
    f_.lastExecutionReport = hostExecutionReport(reply, f_.priority, f_.modelLabel, plan.requestId(), f_.taskKind);
    const auto outShape = replyIntegerList(common::memberOf(reply, "shape"));
    const auto data = replyBytes(common::memberOf(reply, "data"));
    if (!outShape || !data) throw NativeInferenceError(QStringLiteral("run returned an invalid tensor"));
    co_return NativeTensor{*outShape, *data};
  }
  const qint64 sessionId = co_await ensureLoaded(f_.priority);
  const auto result = co_await workerCall(workerRun(sessionId, inputName, outputName, shape, input, plan),
                                          f_.priority, plan.requestId());
  record(result, f_.priority, plan.requestId());
  const auto outShape = replyIntegerList(common::memberOf(result.message, "shape"));
  const auto data = result.tensors.bytesOf(common::memberOf(result.message, "data_base64"));
  if (!outShape || !data) throw NativeInferenceError(QStringLiteral("Worker run returned an invalid tensor."));
  co_return NativeTensor{*outShape, *data};
}

QCoro::Task<std::map<QString, NativeTensor>> NativeInferenceSession::runMulti(std::vector<NativeTensorInput> inputs,
                                                                             QStringList outputs,
                                                                             InferencePriority priority,
                                                                             std::optional<QString> requestId) {
  const auto self = shared_from_this();
  const QString callId =
      requestId.value_or(QStringLiteral("run-multi-%1-%2").arg(f_.sessionId).arg(f_.clock->wallMicros()));
  const auto plan = f_.plan.withRequestId(callId);
  Json outputNames = Json::array();
  for (const auto& name : outputs) outputNames.push_back(name.toStdString());
  std::map<QString, NativeTensor> tensors;

  if (!f_.supervisor) {
    Json inputList = Json::array();
    for (const auto& input : inputs)
      inputList.push_back({{"name", input.name.toStdString()},
                           {"shape", shapeJson(input.shape)},
                           {"data", bytesJson(input.data)},
                           {"dtype", input.dtype.toStdString()}});
    Json arguments = {{"sessionId", std::int64_t{f_.sessionId}},
                      {"inputs", std::move(inputList)},
                      {"outputs", outputNames},
                      {"executionPlan", encodeExecutionPlan(plan)}};
    const Json reply = co_await callHostInference(f_.channel, QStringLiteral("runMulti"), std::move(arguments));
    f_.lastExecutionReport = hostExecutionReport(reply, priority, f_.modelLabel, callId, f_.taskKind);
    const auto* outputMap = common::memberOf(reply, "outputs");
    if (!outputMap || !outputMap->is_object()) throw NativeInferenceError(QStringLiteral("runMulti missing outputs"));
    for (const auto& [name, tensor] : outputMap->items()) {
      const auto shape = replyIntegerList(common::memberOf(tensor, "shape"));
      const auto data = replyBytes(common::memberOf(tensor, "data"));
      if (!shape || !data) throw NativeInferenceError(QStringLiteral("runMulti returned an invalid tensor"));
      tensors.emplace(QString::fromStdString(name), NativeTensor{*shape, *data});
    }
    co_return tensors;
  }

  const qint64 sessionId = co_await ensureLoaded(priority);
  InferenceWorkerPayload payload;
  Json inputList = Json::array();
  for (const auto& input : inputs)
    inputList.push_back({{"name", input.name.toStdString()},
                         {"shape", shapeJson(input.shape)},
                         {"data_base64", payload.tensors.add(input.data)},
                         {"dtype", input.dtype.toStdString()}});
  payload.fields = {{"op", "run_multi"},
                    {"session_id", std::int64_t{sessionId}},
                    {"inputs", std::move(inputList)},
                    {"outputs", outputNames},
                    {"execution_plan", encodeExecutionPlan(plan)}};
  const auto result = co_await workerCall(std::move(payload), priority, callId);
  record(result, priority, callId);
  const auto* outputMap = common::memberOf(result.message, "outputs");
  if (!outputMap || !outputMap->is_object())
    throw NativeInferenceError(QStringLiteral("Worker run_multi returned invalid outputs."));
  for (const auto& [name, tensor] : outputMap->items()) {
    if (!tensor.is_object()) throw NativeInferenceError(QStringLiteral("Worker tensor is not a map."));
    const auto shape = replyIntegerList(common::memberOf(tensor, "shape"));
    const auto data = result.tensors.bytesOf(common::memberOf(tensor, "data_base64"));
    if (!shape || !data) throw NativeInferenceError(QStringLiteral("Worker tensor is missing shape or data."));
    tensors.emplace(QString::fromStdString(name), NativeTensor{*shape, *data});
  }
  co_return tensors;
}

QCoro::Task<NativeOcrRecCompactTensor> NativeInferenceSession::runOcrRecCompact(QByteArray input,
                                                                                InferenceExecutionPlan plan,
                                                                                QString inputName, QString outputName,
                                                                                std::vector<qint64> shape) {
  const auto self = shared_from_this();
  if (!f_.supervisor) {
    // The host reduces the scores itself and answers in the worker's compact form.
    Json arguments = hostRun(f_.sessionId, inputName, outputName, shape, input, plan, kCompactCapability);
    const Json reply = co_await callHostInference(f_.channel, QStringLiteral("run"), std::move(arguments));
    f_.lastExecutionReport.reset();  // a compact reply carries no report
    if (!common::memberOf(reply, "output_mode"))
      throw CompactOutputUnsupportedException(QStringLiteral("host does not give ocr_rec_ctc_compact_v1"));
    co_return parseOcrRecCompactTensor(reply);
  }
  if (!workerSupports(kCompactCapability))
    throw CompactOutputUnsupportedException(QStringLiteral("worker does not advertise ocr_rec_ctc_compact_v1"));
  const qint64 sessionId = co_await ensureLoaded(f_.priority);
  const auto result =
      co_await workerCall(workerRun(sessionId, inputName, outputName, shape, input, plan, kCompactCapability),
                          f_.priority, plan.requestId());
  record(result, f_.priority, plan.requestId());
  co_return parseOcrRecCompactTensor(result.message);
}

bool NativeInferenceSession::supportsSmall100DecodeStateWith(const NativeInferenceSession& other) const {
  return f_.supervisor && f_.supervisor == other.f_.supervisor && workerSupports(kDecodeStateCapability);
}

QCoro::Task<QString> NativeInferenceSession::small100DecodeBegin(NativeTensorInput attentionMask,
                                                                 std::shared_ptr<NativeInferenceSession> encoder,
                                                                 NativeTensorInput inputIds,
                                                                 InferencePriority priority, QString requestId) {
  const auto self = shared_from_this();
  if (!encoder || !supportsSmall100DecodeStateWith(*encoder))
    throw NativeInferenceError(QStringLiteral("small100DecodeStateUnsupported"));
  const qint64 encoderId = co_await encoder->ensureLoaded(priority);
  const qint64 decoderId = co_await ensureLoaded(priority);
  InferenceWorkerPayload payload;
  payload.fields = {{"op", "small100_decode_begin"},
                    {"session_id", std::int64_t{encoderId}},
                    {"encoder_session_id", std::int64_t{encoderId}},
                    {"decoder_session_id", std::int64_t{decoderId}},
                    {"input_ids", workerTensor(inputIds, payload.tensors)},
                    {"attention_mask", workerTensor(attentionMask, payload.tensors)},
                    {"execution_plan", encodeExecutionPlan(encoder->f_.plan.withRequestId(requestId))}};
  const auto result = co_await workerCall(std::move(payload), priority, requestId);
  encoder->record(result, priority, requestId);
  const auto* state = common::memberOf(result.message, "decode_state_id");
  if (!state || !state->is_string() || state->get<std::string>().empty())
    throw NativeInferenceError(QStringLiteral("Worker returned an invalid SMaLL-100 decode state."));
  co_return QString::fromStdString(state->get<std::string>());
}

QCoro::Task<qint64> NativeInferenceSession::small100DecodeStep(qint64 currentToken, QString decodeStateId,
                                                               InferencePriority priority, QString requestId) {
  const auto self = shared_from_this();
  if (!workerSupports(kDecodeStateCapability))
    throw NativeInferenceError(QStringLiteral("small100DecodeStateUnsupported"));
  const qint64 sessionId = co_await ensureLoaded(priority);
  Json payload = {{"op", "small100_decode_step"},
                  {"session_id", std::int64_t{sessionId}},
                  {"decode_state_id", decodeStateId.toStdString()},
                  {"current_token", std::int64_t{currentToken}},
                  {"execution_plan", encodeExecutionPlan(f_.plan.withRequestId(requestId))}};
  const auto result = co_await workerCall(std::move(payload), priority, requestId);
  record(result, priority, requestId);
  const auto next = replyInteger(common::memberOf(result.message, "next_token"));
  if (!next) throw NativeInferenceError(QStringLiteral("Worker returned an invalid SMaLL-100 token id."));
  co_return *next;
}

QCoro::Task<void> NativeInferenceSession::small100DecodeEnd(QString decodeStateId, InferencePriority priority,
                                                            QString decodeRequestId) {
  const auto self = shared_from_this();
  if (!f_.supervisor || f_.supervisor->state() != InferenceWorkerState::running) co_return;
  const QString requestId = timeId(QStringLiteral("small100-decode-end-"));
  Json payload = {{"op", "small100_decode_end"}};
  if (f_.sessionId > 0) payload["session_id"] = std::int64_t{f_.sessionId};
  payload["decode_state_id"] = decodeStateId.toStdString();
  payload["decode_request_id"] = decodeRequestId.toStdString();
  payload["execution_plan"] = encodeExecutionPlan(f_.plan.withRequestId(requestId));
  const auto result = co_await workerCall(std::move(payload), priority, requestId);
  record(result, priority, requestId);
}

QCoro::Task<void> NativeInferenceSession::unload() {
  const auto self = shared_from_this();
  if (!f_.supervisor) {
    // The reply carries nothing the session needs, and a session the host no longer knows is gone anyway.
    const Json arguments = {{"sessionId", std::int64_t{f_.sessionId}}};
    co_await f_.channel->call(QStringLiteral("unload"), arguments);
    co_return;
  }
  if (f_.supervisor->state() == InferenceWorkerState::running && f_.workerGeneration == f_.supervisor->generation() &&
      f_.sessionId > 0) {
    const QString requestId = QStringLiteral("unload-%1-%2").arg(f_.sessionId).arg(f_.clock->wallMicros());
    Json payload = {{"op", "unload"}, {"session_id", std::int64_t{f_.sessionId}}};
    const auto result = co_await workerCall(std::move(payload), f_.priority, requestId);
    record(result, f_.priority, requestId);
  }
  f_.sessionId = 0;
}

void NativeInferenceSession::cancel(const QString& requestId) {
  if (requestId.trimmed().isEmpty() || !f_.supervisor || f_.supervisor->state() != InferenceWorkerState::running) return;
  f_.supervisor->cancel(requestId);
}

}  // namespace app
