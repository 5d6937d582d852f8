#include "app/core/translation/service/native_translation_runtime.h"

#include <QElapsedTimer>

#include "app/core/inference/inference_execution_plan_wire.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_reply_wire.h"
#include "app/core/translation/catalog/translation_catalog_messages.h"
#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/planning/translation_source_tokens.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"
#include "platform/engine/method_channel.h"

namespace app {

using common::Json;

namespace {

const QString kTaskKind = QStringLiteral("translation");

// Every value handed to an awaited call is a named local: this compiler destroys temporaries of an
// awaited expression twice.

// Returns the lease when it goes out of scope, whichever way the call ends.
class HeldLease {
 public:
  HeldLease(InferenceResourceCoordinator& coordinator, InferenceResourceLease lease)
      : coordinator_(coordinator), lease_(std::move(lease)) {}
  ~HeldLease() { coordinator_.release(lease_); }
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;

 private:
  InferenceResourceCoordinator& coordinator_;
  InferenceResourceLease lease_;
};

std::string text(const QString& value) { return value.toStdString(); }

// Built outside the coroutines: this compiler mishandles brace-initialised maps inside them.
Json loadArguments(const NativeTranslationRuntime::LoadRequest& request) {
  return Json{{"path", text(request.folder)},
              {"modelId", text(request.modelId)},
              {"promptFamily", text(request.promptFamily)},
              {"priority", text(priorityName(request.priority))},
              {"decodingConfig", encodeTranslationDecodingConfig(request.decodingConfig)},
              {"executionPlan", encodeExecutionPlan(request.plan)}};
}

Json sessionArguments(qint64 sessionId, InferencePriority priority, const std::optional<QString>& requestId) {
  Json arguments = Json::object();
  arguments["sessionId"] = sessionId;
  if (requestId) arguments["requestId"] = text(*requestId);
  arguments["priority"] = text(priorityName(priority));
  return arguments;
}

// Calls `method` under a lease that does not count toward capacity.
QCoro::Task<void> callUncounted(const HostTranslationCall& call, InferenceResourceCoordinator& coordinator,
                                InferencePriority priority, QString method, Json arguments) {
  const InferenceResourceLease lease = co_await coordinator.acquire(priority, kTaskKind, false);
  HeldLease held(coordinator, lease);
  co_await call(std::move(method), std::move(arguments));
}

}  // namespace

InferenceExecutionPlan translationLoadPlan(const QString& modelId, qint64 contextTokens, qint64 nowMicros) {
  return InferenceExecutionPlan({.requestId = QStringLiteral("translation-load-%1").arg(nowMicros),
                                 .taskKind = kTaskKind,
                                 .modelId = modelId,
                                 .backend = InferencePlanBackend::autoSelect,
                                 .providerCandidates = {QStringLiteral("vulkan"), QStringLiteral("cpu")},
                                 .gpuLayers = -1,
                                 .batchSize = 2048,
                                 .contextTokens = contextTokens});
}

QCoro::Task<std::shared_ptr<NativeTranslationRuntime>> NativeTranslationRuntime::load(HostTranslationCall call,
                                                                                      InferenceResourceCoordinator& coordinator,
                                                                                      LoadRequest request) {
  QElapsedTimer queue;
  queue.start();
  const InferenceResourceLease lease = co_await coordinator.acquire(request.priority, kTaskKind, true);
  HeldLease held(coordinator, lease);
  const qint64 queueWaitMs = queue.elapsed();
  QElapsedTimer host;
  host.start();
  Json reply;
  try {
    QString method = QStringLiteral("loadTranslationModel");
    Json arguments = loadArguments(request);
    reply = co_await call(std::move(method), std::move(arguments));
  } catch (const ChannelError& error) {
    throw runtimeFailureFromChannelError(error, host.elapsed(), queueWaitMs);
  }
  const Json* session = common::memberOf(reply, "sessionId");
  if (!session || !session->is_number()) throw std::runtime_error("translationProfessionalRuntimeUnavailable");
  Json report = executionReportFromNative(reply, request.modelId, request.plan, request.priority);
  report["resource_queue_wait_ms"] = queueWaitMs;
  const qint64 sessionId = replyInteger(session).value_or(0);
  co_return std::make_shared<NativeTranslationRuntime>(std::move(call), coordinator, std::move(request), sessionId,
                                                       TranslationExecutionReport{std::move(report)});
}

NativeTranslationRuntime::NativeTranslationRuntime(HostTranslationCall call, InferenceResourceCoordinator& coordinator,
                                                   LoadRequest load, qint64 sessionId, TranslationExecutionReport report)
    : call_(std::move(call)),
      coordinator_(coordinator),
      load_(std::move(load)),
      sessionId_(sessionId),
      report_(std::move(report)) {}

QCoro::Task<TranslationRuntimeResult> NativeTranslationRuntime::translate(TranslationRuntimeRequest request,
                                                                          std::function<bool()> isCancelled) {
  if (disposed_) throw std::runtime_error("translationRuntimeUnavailable");
  if (isCancelled()) throw TranslationPipelineCancelled("translationCancelled");
  // A text that cannot fit the model's context is refused here: the host would spend minutes
  // tokenizing a megabyte only to fail.
  if (const qint64 limit = load_.plan.contextTokens(); limit > 0) {
    const qint64 tokens = estimateTranslationSourceTokens(request.text);
    if (tokens > limit) throw SourceTokenLimitExceededFailure(QStringLiteral("%1/%2").arg(tokens).arg(limit));
  }
  QElapsedTimer total;
  total.start();
  const InferenceResourceLease lease = co_await coordinator_.acquire(request.priority, kTaskKind, true);
  HeldLease held(coordinator_, lease);
  const qint64 queueWaitMs = total.elapsed();
  // A cancel that came while the run waited for the slot stops it before the host sees it.
  if (disposed_) throw std::runtime_error("translationRuntimeUnavailable");
  if (isCancelled()) throw TranslationPipelineCancelled("translationCancelled");
  const InferenceExecutionPlan plan = load_.plan.withRequestId(request.requestId);
  Json arguments = Json::object();
  arguments["sessionId"] = sessionId_;
  arguments["requestId"] = text(request.requestId);
  arguments["text"] = text(request.text);
  arguments["sourceLanguage"] = text(request.sourceLanguage);
  arguments["targetLanguage"] = text(request.targetLanguage);
  arguments["sourcePromptCode"] = text(request.sourcePromptCode);
  arguments["targetPromptCode"] = text(request.targetPromptCode);
  arguments["sourcePromptName"] = text(request.sourcePromptName);
  arguments["targetPromptName"] = text(request.targetPromptName);
  arguments["maxNewTokens"] = request.maxNewTokens;
  if (request.promptVariant) arguments["promptVariant"] = text(*request.promptVariant);
  if (!request.translationContext.trimmed().isEmpty()) arguments["translationContext"] = text(request.translationContext);
  if (request.policy.deadlineAtMs) arguments["deadlineAtMs"] = *request.policy.deadlineAtMs;
  arguments["decodingConfig"] = encodeTranslationDecodingConfig(request.decodingConfig.value_or(load_.decodingConfig));
  arguments["priority"] = text(priorityName(request.priority));
  arguments["executionPlan"] = encodeExecutionPlan(plan);
  Json reply;
  try {
    QString method = QStringLiteral("runTranslation");
    reply = co_await call_(std::move(method), std::move(arguments));
  } catch (const ChannelError& error) {
    throw runtimeFailureFromChannelError(error, total.elapsed(), queueWaitMs);
  }
  const Json* output = common::memberOf(reply, "text");
  if (!output || !output->is_string()) throw std::runtime_error("translationRuntimeUnavailable");
  if (isCancelled()) throw TranslationPipelineCancelled("translationCancelled");
  Json report = executionReportFromNative(reply, load_.modelId, plan, request.priority);
  report["resource_queue_wait_ms"] = queueWaitMs;
  report_ = TranslationExecutionReport{report};
  TranslationRuntimeResult result;
  result.text = QString::fromStdString(output->get<std::string>());
  result.generatedTokens = static_cast<int>(replyInteger(common::memberOf(reply, "generatedTokens")).value_or(0));
  result.reachedTokenLimit = common::isTrue(reply, "reachedTokenLimit");
  result.repetitionDetected = common::isTrue(reply, "repetitionDetected");
  if (const Json* stop = common::memberOf(reply, "stopReason"); stop && stop->is_string())
    result.stopReason = QString::fromStdString(stop->get<std::string>());
  result.executionReport = std::move(report);
  co_return result;
}

QCoro::Task<void> NativeTranslationRuntime::cancel(QString requestId) {
  if (disposed_ || requestId.trimmed().isEmpty()) co_return;
  QString method = QStringLiteral("cancelTranslation");
  Json arguments = sessionArguments(sessionId_, load_.priority, requestId);
  co_await callUncounted(call_, coordinator_, load_.priority, std::move(method), std::move(arguments));
}

QCoro::Task<void> NativeTranslationRuntime::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  QString method = QStringLiteral("unloadTranslation");
  Json arguments = sessionArguments(sessionId_, load_.priority, std::nullopt);
  co_await callUncounted(call_, coordinator_, load_.priority, std::move(method), std::move(arguments));
}

QCoro::Task<TranslationGenerationResult> TranslationRuntimePipeline::translate(TranslationGenerationRequest request) {
  if (disposed_) throw std::runtime_error("inferenceUnavailable");
  QElapsedTimer stopwatch;
  stopwatch.start();
  const QString id = request.requestId;
  active_.insert(id);
  // The sets outlive a pipeline that is disposed while this run is still on the host.
  std::shared_ptr<std::set<QString>> cancelled = cancelled_;
  TranslationRuntimeRequest run;
  run.requestId = id;
  run.text = std::move(request.text);
  run.sourceLanguage = request.sourceLanguage;
  run.targetLanguage = request.targetLanguage;
  run.maxNewTokens = request.maxNewTokens;
  run.priority = request.priority;
  run.sourcePromptCode = request.sourcePromptCode.value_or(request.sourceLanguage);
  run.targetPromptCode = request.targetPromptCode.value_or(request.targetLanguage);
  run.sourcePromptName = request.sourcePromptName.value_or(request.sourceLanguage);
  run.targetPromptName = request.targetPromptName.value_or(request.targetLanguage);
  run.decodingConfig = request.decodingConfig;
  run.promptVariant = request.promptVariant;
  run.translationContext = std::move(request.translationContext);
  run.policy = request.policy;
  std::shared_ptr<NativeTranslationRuntime> runtime = runtime_;
  std::optional<TranslationRuntimeResult> result;
  std::exception_ptr failure;
  try {
    std::function<bool()> isCancelled = [cancelled, id] { return cancelled->contains(id); };
    result = co_await runtime->translate(std::move(run), std::move(isCancelled));
  } catch (...) {
    failure = std::current_exception();
  }
  if (const auto it = active_.find(id); it != active_.end()) active_.erase(it);
  if (!active_.contains(id)) cancelled->erase(id);
  if (failure) std::rethrow_exception(failure);
  TranslationGenerationResult generation;
  generation.text = std::move(result->text);
  generation.nativeRunMs = stopwatch.elapsed();
  generation.generatedTokens = result->generatedTokens;
  generation.reachedTokenLimit = result->reachedTokenLimit;
  generation.stopReason = result->stopReason;
  generation.repetitionDetected = result->repetitionDetected;
  generation.executionReport = std::move(result->executionReport);
  co_return generation;
}

QCoro::Task<void> TranslationRuntimePipeline::cancel(QString requestId) {
  if (requestId.trimmed().isEmpty() || !active_.contains(requestId)) co_return;
  cancelled_->insert(requestId);
  std::shared_ptr<NativeTranslationRuntime> runtime = runtime_;
  co_await runtime->cancel(std::move(requestId));
}

QCoro::Task<void> TranslationRuntimePipeline::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  std::shared_ptr<NativeTranslationRuntime> runtime = runtime_;
  co_await runtime->dispose();
}

}  // namespace app
