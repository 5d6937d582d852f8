#include "app/core/translation/service/native_translation_wire.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/inference/native_reply_wire.h"
#include "common/json_fields.h"
#include "platform/engine/method_channel.h"

namespace app {

using common::Json;

namespace {

std::string text(const QString& value) { return value.toStdString(); }

// Copies `from[camel]` into `report[snake]` when the report lacks it.
void fillFrom(Json& report, const Json& from, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [snake, camel] : pairs) {
    if (report.contains(snake)) continue;
    if (const Json* value = common::memberOf(from, camel)) report[snake] = *value;
  }
}

const char* const kNativeStages[] = {"validate",   "tokenize",  "prompt_decode",    "sample", "token_decode",
                                     "detokenize", "cancelled", "deadlineExceeded", "unknown"};

QString nativeStage(const Json& details) {
  const Json* stage = common::memberOf(details, "failureStage");
  if (stage && stage->is_string()) {
    for (const char* known : kNativeStages)
      if (stage->get_ref<const std::string&>() == known) return QString::fromLatin1(known);
  }
  return QStringLiteral("unknown");
}

}  // namespace

HostTranslationCall hostTranslationCall(std::shared_ptr<platform::MethodChannel> channel) {
  return [channel = std::move(channel)](QString method, Json arguments) -> QCoro::Task<Json> {
    const auto result = co_await channel->call(method, arguments);
    if (result.isNotImplemented()) throw ChannelError::missingHandler(channel->name(), method);
    if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
    co_return result.value();
  };
}

Json executionReportFromNative(const Json& reply, const QString& modelId, const InferenceExecutionPlan& plan,
                               InferencePriority priority) {
  const Json* given = common::memberOf(reply, "executionReport");
  Json report = given && given->is_object() ? *given : Json::object();
  auto setDefault = [&](const char* key, Json value) {
    if (!report.contains(key)) report[key] = std::move(value);
  };
  setDefault("request_id", text(plan.requestId()));
  setDefault("task_kind", text(plan.taskKind()));
  setDefault("model_id", text(modelId));
  setDefault("requested_backend", text(wireName(plan.backend())));
  report["requested_priority"] = text(priorityName(priority));
  fillFrom(report, reply,
           {{"actual_backend", "actualBackend"},
            {"device", "device"},
            {"requested_gpu_layers", "requestedGpuLayers"},
            {"actual_gpu_layers", "actualGpuLayers"},
            {"fallback_reason", "fallbackReason"},
            {"provider", "provider"},
            {"actual_run_verified", "actualRunVerified"},
            {"cpu_cap_applied", "cpuCapApplied"},
            {"cpu_cap_evidence", "cpuCapEvidence"},
            {"total_ms", "totalMs"},
            {"prompt_tokens", "promptTokens"},
            {"prompt_tokens_per_second", "promptTokensPerSecond"},
            {"generated_tokens_per_second", "generatedTokensPerSecond"},
            {"total_tokens_per_second", "totalTokensPerSecond"},
            {"failure_stage", "failureStage"},
            {"native_status", "nativeStatus"},
            {"native_return_code", "nativeReturnCode"}});
  return report;
}

TranslationRuntimeFailure runtimeFailureFromChannelError(const ChannelError& error, qint64 elapsedMs, qint64 queueWaitMs) {
  const Json details = error.details().is_object() ? error.details() : Json::object();
  const Json* given = common::memberOf(details, "executionReport");
  TranslationRuntimeFailureDetails facts;
  facts.executionReport = given && given->is_object() ? *given : Json::object();
  facts.executionReport["resource_queue_wait_ms"] = queueWaitMs;
  fillFrom(facts.executionReport, details,
           {{"stop_reason", "stopReason"},
            {"repetition_detected", "repetitionDetected"},
            {"reached_token_limit", "reachedTokenLimit"},
            {"output_bytes", "nativeOutputUtf8Bytes"},
            {"generated_tokens", "nativeGeneratedTokens"}});
  facts.nativeReturnCode = replyInteger(common::memberOf(details, "nativeReturnCode")).value_or(0);
  facts.totalMs = replyInteger(common::memberOf(details, "totalMs")).value_or(elapsedMs);
  const Json* code = common::memberOf(details, "failureCode");
  const QString failureCode = code && code->is_string() ? QString::fromStdString(code->get<std::string>()) : error.code();
  const Json* status = common::memberOf(details, "nativeStatus");
  const QString nativeStatus = status && status->is_string() ? QString::fromStdString(status->get<std::string>())
                                                             : QStringLiteral("native_runtime_failed");
  return TranslationRuntimeFailure(failureCode, nativeStage(details), nativeStatus, std::move(facts),
                                   failureCode + QStringLiteral(": ") + error.message());
}


}  // namespace app
