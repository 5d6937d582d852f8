#include "app/core/inference/native_inference_bridge.h"

#include "app/core/inference/inference_execution_plan_wire.h"
#include "app/core/inference/inference_worker_errors.h"
#include "app/core/inference/inference_worker_locator.h"
#include "app/core/inference/native_execution_report_wire.h"
#include "app/core/inference/native_reply_wire.h"
#include "common/json_fields.h"
#include "common/log.h"
#include "platform/engine/method_channel.h"

namespace app {

namespace {

using common::Json;

}  // namespace

NativeInferenceBridge::NativeInferenceBridge(platform::BinaryMessenger& messenger,
                                             InferenceResourceCoordinator& coordinator, Options options)
    : channel_(std::make_shared<platform::MethodChannel>(messenger, QString::fromLatin1(kInferenceChannelName))),
      coordinator_(coordinator),
      options_(std::move(options)) {}

NativeInferenceBridge::~NativeInferenceBridge() = default;

void NativeInferenceBridge::enterHostRouteOnly(const QString& why) {
  hostRouteOnly_ = true;
  common::debugLog("inference", QStringLiteral("using the host's %1 channel from now on: %2")
                                    .arg(QLatin1String(kInferenceChannelName), why));
}

QCoro::Task<std::shared_ptr<InferenceWorkerSupervisor>> NativeInferenceBridge::chooseRoute() {
  if (hostRouteOnly_) co_return std::shared_ptr<InferenceWorkerSupervisor>();
  const auto program = findInferenceWorkerProgram(options_.hostProgramDirectory);
  if (!program) {
    enterHostRouteOnly(QStringLiteral("no worker program"));
    co_return std::shared_ptr<InferenceWorkerSupervisor>();
  }
  if (supervisor_ && supervisor_->executablePath() == *program && supervisorStarted_) {
    // A restart that fails is this load's failure; the route stays the worker's.
    const auto shared = supervisor_;
    if (shared->state() != InferenceWorkerState::running) co_await shared->start();
    co_return shared;
  }
  if (!supervisor_ || supervisor_->executablePath() != *program) {
    supervisor_ = std::make_shared<InferenceWorkerSupervisor>(*program, coordinator_, options_.supervisor);
    supervisorStarted_ = false;
  }
  // Loads that arrive during the first start join it and share its outcome.
  const auto candidate = supervisor_;
  std::exception_ptr startFailure;
  QString why;
  try {
    co_await candidate->start();
  } catch (const InferenceWorkerException& error) {
    startFailure = std::current_exception();
    why = error.message();
  }
  if (startFailure) {
    if (supervisor_ == candidate) {
      supervisor_.reset();
      enterHostRouteOnly(QStringLiteral("the worker did not start: ") + why);
      co_await candidate->dispose();
    }
    if (hostRouteOnly_) co_return std::shared_ptr<InferenceWorkerSupervisor>();
    std::rethrow_exception(startFailure);
  }
  if (supervisor_ == candidate) supervisorStarted_ = true;
  co_return candidate;
}

QCoro::Task<std::shared_ptr<NativeInferenceSession>> NativeInferenceBridge::loadModel(QString path,
                                                                                      InferenceExecutionPlan plan,
                                                                                      QString modelLabel,
                                                                                      InferencePriority priority,
                                                                                      QString taskKind) {
  if (taskKind == QStringLiteral("onnx")) taskKind = plan.taskKind();
  const auto supervisor = co_await chooseRoute();

  NativeInferenceSession::Fields fields;
  fields.plan = plan;
  fields.taskKind = taskKind;
  fields.modelLabel = modelLabel;
  fields.priority = priority;
  fields.clock = options_.clock;

  if (!supervisor) {
    const Json arguments = {{"path", path.toStdString()}, {"executionPlan", encodeExecutionPlan(plan)}};
    const Json reply = co_await callHostInference(channel_, QStringLiteral("loadModel"), arguments);
    const auto sessionId = replyInteger(common::memberOf(reply, "sessionId"));
    const auto inputs = replyTextList(common::memberOf(reply, "inputs"));
    const auto outputs = replyTextList(common::memberOf(reply, "outputs"));
    if (!sessionId || !inputs || !outputs) throw NativeInferenceError(QStringLiteral("loadModel returned an invalid session"));
    fields.sessionId = *sessionId;
    fields.inputs = *inputs;
    fields.outputs = *outputs;
    fields.channel = channel_;
    fields.lastExecutionReport = hostExecutionReport(reply, priority, modelLabel, plan.requestId(), taskKind);
    co_return std::make_shared<NativeInferenceSession>(std::move(fields));
  }

  Json payload = {{"op", "load_model"}, {"path", path.toStdString()}, {"execution_plan", encodeExecutionPlan(plan)}};
  const auto result = co_await supervisor->run(std::move(payload), priority, plan.requestId(), taskKind);
  requireWorkerSuccess(result);
  const auto sessionId = replyInteger(common::memberOf(result.message, "session_id"));
  const auto inputs = replyTextList(common::memberOf(result.message, "inputs"));
  const auto outputs = replyTextList(common::memberOf(result.message, "outputs"));
  if (!sessionId || !inputs || !outputs)
    throw NativeInferenceError(QStringLiteral("Worker load_model returned an invalid session."));
  fields.sessionId = *sessionId;
  fields.inputs = *inputs;
  fields.outputs = *outputs;
  fields.supervisor = supervisor;
  fields.modelPath = path;
  fields.workerGeneration = supervisor->generation();
  fields.lastExecutionReport =
      workerExecutionReport(result, priority, modelLabel, plan.requestId(), taskKind, supervisor.get());
  co_return std::make_shared<NativeInferenceSession>(std::move(fields));
}

std::optional<qint64> NativeInferenceBridge::workerPid() const {
  if (!supervisor_) return std::nullopt;
  return supervisor_->processId();
}

QCoro::Task<void> NativeInferenceBridge::dispose() {
  if (const auto supervisor = supervisor_) co_await supervisor->dispose();
}

}  // namespace app
