#include "host/inference/translation_report.h"

#include <QString>

#include "common/utf16.h"

namespace host {

namespace {

using common::Json;

// Generated pieces are bytes: a run that stops inside a character, or a model that emits stray
// byte tokens, gives text that the channel cannot carry. Such bytes become U+FFFD.
std::string channelText(const std::string& bytes) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (common::decodeUtf8Strict(view)) return bytes;
  return QString::fromUtf8(view).toUtf8().toStdString();
}

double perSecond(double tokens, double ms) { return ms > 0.0 ? tokens * 1000.0 / ms : 0.0; }

// The keys that the run reply and the failure details share, from the run's report.
void putTimings(Json& map, const TranslationExecutionReport& r) {
  map["tokenizerMs"] = r.tokenizerMs;
  map["promptTokens"] = r.promptTokens;
  map["promptDecodeMs"] = r.promptDecodeMs;
  map["promptTokensPerSecond"] = r.promptTokensPerSecond;
  map["generatedTokensPerSecond"] = r.generatedTokensPerSecond;
  map["totalTokensPerSecond"] = r.totalTokensPerSecond;
  map["decoderMs"] = r.decoderMs;
  map["detokenizeMs"] = r.detokenizeMs;
}

void putOutcome(Json& map, const TranslationRunOutput& output) {
  map["generatedTokens"] = output.generatedTokens;
  map["reachedTokenLimit"] = output.reachedTokenLimit;
  map["stopReason"] = output.stopReason;
  map["repetitionDetected"] = output.repetitionDetected;
  map["nativeOutputUtf8Bytes"] = output.report.outputBytes;
  map["nativeGeneratedTokens"] = output.generatedTokens;
}

// The keys that the load and run replies share: which backend ran, and why.
void putBackend(Json& map, const TranslationExecutionReport& r) {
  map["actualBackend"] = r.actualBackend;
  map["device"] = r.device;
  map["requestedGpuLayers"] = r.requestedGpuLayers;
  map["actualGpuLayers"] = r.actualGpuLayers;
  map["fallbackReason"] = r.fallbackReason;
  map["provider"] = r.provider;
  map["actualRunVerified"] = r.actualRunVerified;
}

}  // namespace

void updateTokenRates(TranslationExecutionReport& report) {
  report.promptTokensPerSecond = perSecond(static_cast<double>(report.promptTokens), report.promptDecodeMs);
  report.generatedTokensPerSecond = perSecond(static_cast<double>(report.generatedTokens), report.decoderMs);
  report.totalTokensPerSecond = perSecond(static_cast<double>(report.promptTokens + report.generatedTokens),
                                          report.promptDecodeMs + report.decoderMs);
}

Json translationReportToMap(const TranslationExecutionReport& r, const CpuCapEvidence& cpu) {
  Json map = Json::object();
  map["request_id"] = r.requestId;
  map["task_kind"] = r.taskKind;
  map["model_id"] = r.modelId;
  map["requested_backend"] = r.requestedBackend;
  map["provider"] = r.provider;
  map["actual_backend"] = r.actualBackend;
  map["device"] = r.device;
  map["requested_gpu_layers"] = r.requestedGpuLayers;
  map["actual_gpu_layers"] = r.actualGpuLayers;
  map["fallback_reason"] = r.fallbackReason;
  map["requested_priority"] = r.requestedPriority;
  map["actual_run_verified"] = r.actualRunVerified;
  map["tokenizer_ms"] = r.tokenizerMs;
  map["prompt_tokens"] = r.promptTokens;
  map["formatted_prompt_tokens"] = r.formattedPromptTokens;
  map["generated_tokens"] = r.generatedTokens;
  map["prompt_decode_ms"] = r.promptDecodeMs;
  map["prompt_tokens_per_second"] = r.promptTokensPerSecond;
  map["generated_tokens_per_second"] = r.generatedTokensPerSecond;
  map["total_tokens_per_second"] = r.totalTokensPerSecond;
  map["decoder_ms"] = r.decoderMs;
  map["detokenize_ms"] = r.detokenizeMs;
  map["input_bytes"] = r.inputBytes;
  map["output_bytes"] = r.outputBytes;
  map["eos_token_id"] = r.eosTokenId;
  map["sampled_final_token_id"] = r.sampledFinalTokenId;
  map["sampled_final_token_is_eog"] = r.sampledFinalTokenIsEog;
  map["chat_template_present"] = r.chatTemplatePresent;
  map["add_generation_prompt"] = r.addGenerationPrompt;
  map["prompt_policy_id"] = r.promptPolicyId;
  map["prompt_family"] = r.promptFamily;
  map["prompt_variant"] = r.promptVariant;
  map["translation_context_applied"] = r.translationContextApplied;
  map["context_token_estimate"] = r.contextTokenEstimate;
  map["model_load_ms"] = r.modelLoadMs;
  map["context_init_ms"] = r.contextInitMs;
  map["total_ms"] = r.totalMs;
  map["failure_stage"] = r.failureStage;
  map["native_status"] = r.nativeStatus;
  map["native_return_code"] = r.nativeReturnCode;
  map["cpu_cap_applied"] = cpu.capApplied;
  map["cpu_cap_percent"] = cpu.capPercent;
  map["cpu_job_membership"] = cpu.jobMembership;
  map["cpu_cap_evidence"] = cpu.capApplied ? "verified_named_job_membership" : "hard_cap_unavailable";
  return map;
}

Json runReportToMap(const TranslationRunOutput& output, const CpuCapEvidence& cpu) {
  Json map = translationReportToMap(output.report, cpu);
  map["generated_tokens"] = output.generatedTokens;
  return map;
}

Json translationLoadReply(std::int64_t sessionId, const TranslationExecutionReport& r, const CpuCapEvidence& cpu) {
  Json map = Json::object();
  map["sessionId"] = sessionId;
  putBackend(map, r);
  map["executionReport"] = translationReportToMap(r, cpu);
  map["modelLoadMs"] = r.modelLoadMs;
  map["contextInitMs"] = r.contextInitMs;
  return map;
}

Json translationRunReply(const TranslationRunOutput& output, const CpuCapEvidence& cpu) {
  const TranslationExecutionReport& r = output.report;
  Json map = Json::object();
  map["text"] = channelText(output.text);
  map["acceptedOutput"] = true;
  putOutcome(map, output);
  map["totalMs"] = r.totalMs;
  map["failureStage"] = r.failureStage;
  map["nativeStatus"] = r.nativeStatus;
  map["nativeReturnCode"] = r.nativeReturnCode;
  putTimings(map, r);
  map["modelLoadMs"] = r.modelLoadMs;
  map["contextInitMs"] = r.contextInitMs;
  putBackend(map, r);
  map["executionReport"] = runReportToMap(output, cpu);
  return map;
}

Json translationLoadFailureDetails() {
  return {{"failureCode", kTranslationLoadFailed},
          {"failureStage", "unknown"},
          {"nativeStatus", "model_load_failed"},
          {"nativeReturnCode", 0}};
}

std::string runFailureCode(const TranslationRunOutput& output) {
  const TranslationExecutionReport& r = output.report;
  if (r.failureStage == "deadlineExceeded" || r.nativeStatus == "deadline_exceeded") {
    return "TRANSLATION_DEADLINE_EXCEEDED";
  }
  if (r.failureStage == "cancelled" || r.nativeStatus == "cancelled") return "TRANSLATION_CANCELLED";
  if (r.failureStage == "validate") return "TRANSLATION_BAD_ARGS";
  return "TRANSLATION_RUN_FAILED";
}

Json runFailureDetails(const TranslationRunOutput& output, const CpuCapEvidence& cpu) {
  const TranslationExecutionReport& r = output.report;
  Json map = Json::object();
  map["failureCode"] = runFailureCode(output);
  map["failureStage"] = r.failureStage.empty() ? std::string("unknown") : r.failureStage;
  map["nativeStatus"] = r.nativeStatus;
  map["nativeReturnCode"] = r.nativeReturnCode;
  map["executionReport"] = runReportToMap(output, cpu);
  map["totalMs"] = r.totalMs;
  putTimings(map, r);
  map["requestedBackend"] = r.requestedBackend;
  map["actualBackend"] = r.actualBackend;
  map["provider"] = r.provider;
  map["device"] = r.device;
  map["actualGpuLayers"] = r.actualGpuLayers;
  map["fallbackReason"] = r.fallbackReason;
  map["modelLoadMs"] = r.modelLoadMs;
  map["contextInitMs"] = r.contextInitMs;
  putOutcome(map, output);
  return map;
}

}  // namespace host
