#include "app/core/translation/pipelines/translation_pipeline_messages.h"

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "common/json_fields.h"

namespace app {

using common::Json;
using Kind = TranslationPrewarmOutcome::Kind;

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

template <typename T>
Json valueOrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The failure code the ledger reads of a prewarm; null for a ready pipeline.
Json failureCodeOf(const TranslationPrewarmOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::refused: return outcome.code.toStdString();
    case Kind::cancelled: return "cancelled";
    case Kind::pipelineFailed: return outcome.runtimeFailureCode.value_or(outcome.code).toStdString();
    case Kind::finished: return outcome.ready ? Json(nullptr) : Json("inferenceUnavailable");
  }
  return nullptr;
}

Json failureStageOf(const TranslationPrewarmOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::refused:
    case Kind::pipelineFailed: return outcome.failureStage.toStdString();
    case Kind::cancelled: return "cancelled";
    case Kind::finished: return outcome.ready ? Json(nullptr) : Json("modelReady");
  }
  return nullptr;
}

}  // namespace

Json encodePrewarmOutcome(const TranslationPrewarmOutcome& outcome) {
  const Json requestId = textOrNull(outcome.requestId);
  switch (outcome.kind) {
    case Kind::cancelled:
      return Json{{"ok", false},
                  {"code", "cancelled"},
                  {"failureCode", "cancelled"},
                  {"failureStage", "cancelled"},
                  {"requestId", requestId},
                  {"prewarmStarted", true},
                  {"prewarmCompleted", false}};
    case Kind::refused: {
      Json reply = {{"ok", false},
                    {"code", outcome.code.toStdString()},
                    {"failureCode", outcome.code.toStdString()},
                    {"failureStage", outcome.failureStage.toStdString()},
                    {"requestId", requestId},
                    {"prewarmStarted", true},
                    {"prewarmCompleted", false},
                    {"prewarmElapsedMs", outcome.prewarmElapsedMs},
                    {"totalElapsedMs", outcome.prewarmElapsedMs}};
      if (outcome.verifyElapsedMs) {
        reply["stage"] = "fastVerify";
        reply["elapsedMs"] = *outcome.verifyElapsedMs;
      }
      return reply;
    }
    case Kind::pipelineFailed:
      return Json{{"ok", false},
                  {"code", outcome.code.toStdString()},
                  {"stage", "pipeline"},
                  {"elapsedMs", outcome.verifyElapsedMs.value_or(0)},
                  {"requestId", requestId},
                  {"prewarmStarted", true},
                  {"prewarmCompleted", false},
                  {"prewarmElapsedMs", outcome.prewarmElapsedMs},
                  {"totalElapsedMs", outcome.prewarmElapsedMs},
                  {"executionReport", outcome.executionReport.value_or(Json())},
                  {"failureCode", failureCodeOf(outcome)},
                  {"failureStage", outcome.failureStage.toStdString()},
                  {"nativeStatus", textOrNull(outcome.nativeStatus)},
                  {"nativeReturnCode", valueOrNull(outcome.nativeReturnCode)}};
    case Kind::finished:
      break;
  }
  return Json{{"ok", outcome.ready},
              {"code", outcome.ready ? Json(nullptr) : Json("inferenceUnavailable")},
              {"failureCode", failureCodeOf(outcome)},
              {"failureStage", failureStageOf(outcome)},
              {"stage", "pipeline"},
              {"pipelineCacheHit", outcome.pipelineCacheHit},
              {"registryVerifyMode", "fast"},
              {"elapsedMs", outcome.verifyElapsedMs.value_or(0)},
              {"requestId", requestId},
              {"requestedModelId", outcome.requestedModelId.toStdString()},
              {"modelId", outcome.modelId.toStdString()},
              {"priority", "background"},
              {"prewarmStarted", true},
              {"prewarmCompleted", outcome.ready},
              {"queueWaitMs", 0},
              {"prewarmElapsedMs", outcome.prewarmElapsedMs},
              {"executionReport", outcome.executionReport.value_or(Json())}};
}

Json prewarmLedgerEvent(const TranslationPrewarmRequest& request, const TranslationPrewarmOutcome& outcome) {
  const bool finished = outcome.kind == Kind::finished;
  const Json report = outcome.executionReport && outcome.executionReport->is_object() ? *outcome.executionReport
                                                                                       : Json::object();
  const std::optional<QString> modelId = finished ? std::optional<QString>(outcome.modelId) : request.modelId;
  Json promptFamily = nullptr;
  if (modelId) {
    if (const auto spec = TranslationModelCatalog::specForModelId(*modelId))
      promptFamily = translationPromptFamilyName(spec->promptFamily()).toStdString();
  }
  const bool ok = finished && outcome.ready;
  const Json elapsed = outcome.kind == Kind::cancelled ? Json(nullptr) : Json(outcome.prewarmElapsedMs);
  const std::optional<QString>& requestId = request.requestId;
  return Json{
      {"requestId", textOrNull(requestId)},
      {"attemptId", request.attemptId ? Json(request.attemptId->toStdString())
                                      : (requestId ? Json(requestId->toStdString() + ":prewarm") : Json(nullptr))},
      {"event", ok ? "translation_completed" : "translation_failed"},
      {"buildMode", "release"},
      {"modelId", textOrNull(modelId)},
      {"requestedModelId", textOrNull(request.modelId)},
      {"actualModelId", finished ? Json(outcome.modelId.toStdString()) : Json(nullptr)},
      {"trigger", translationTriggerName(request.trigger.value_or(TranslationTrigger::initial)).toStdString()},
      {"promptFamily", promptFamily},
      {"prewarmStarted", true},
      {"prewarmCompleted", ok},
      {"success", ok},
      {"cacheHit", finished ? Json(outcome.pipelineCacheHit) : Json(nullptr)},
      {"queueWaitMs", finished ? Json(0) : Json(nullptr)},
      {"resourceQueueWaitMs", common::memberOrNull(report, "resource_queue_wait_ms")},
      {"nativeRunMs", elapsed},
      {"totalElapsedMs", elapsed},
      {"requestedBackend", common::memberOrNull(report, "requested_backend")},
      {"actualBackend", common::memberOrNull(report, "actual_backend")},
      {"provider", common::memberOrNull(report, "provider")},
      {"device", common::memberOrNull(report, "device")},
      {"actualGpuLayers", common::memberOrNull(report, "actual_gpu_layers")},
      {"fallbackReason", common::memberOrNull(report, "fallback_reason")},
      {"modelLoadMs", common::memberOrNull(report, "model_load_ms")},
      {"contextInitMs", common::memberOrNull(report, "context_init_ms")},
      {"tokenizerMs", common::memberOrNull(report, "tokenizer_ms")},
      {"promptDecodeMs", common::memberOrNull(report, "prompt_decode_ms")},
      {"decoderMs", common::memberOrNull(report, "decoder_ms")},
      {"detokenizeMs", common::memberOrNull(report, "detokenize_ms")},
      {"failureCode", failureCodeOf(outcome)},
      {"failureStage", failureStageOf(outcome)},
      {"nativeStatus", outcome.kind == Kind::pipelineFailed ? textOrNull(outcome.nativeStatus) : Json(nullptr)},
      {"nativeReturnCode", outcome.kind == Kind::pipelineFailed ? valueOrNull(outcome.nativeReturnCode) : Json(nullptr)}};
}

Json encodeTranslationExecutionPolicy(const TranslationExecutionPolicy& policy) {
  Json json = Json::object();
  if (policy.deadlineAtMs) json["deadlineAtMs"] = std::int64_t{*policy.deadlineAtMs};
  if (policy.allowExperimentalModel) json["allowExperimentalModel"] = true;
  json["trigger"] = translationTriggerName(policy.trigger).toStdString();
  return json;
}

}  // namespace app
