#include "host/inference/translation_report.h"

#include "common/utf16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace host {
namespace {

using common::Json;

std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

std::vector<std::string> sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

const std::vector<std::string> kReportKeys = {
    "request_id", "task_kind", "model_id", "requested_backend", "provider", "actual_backend", "device",
    "requested_gpu_layers", "actual_gpu_layers", "fallback_reason", "requested_priority", "actual_run_verified",
    "tokenizer_ms", "prompt_tokens", "formatted_prompt_tokens", "generated_tokens", "prompt_decode_ms",
    "prompt_tokens_per_second", "generated_tokens_per_second", "total_tokens_per_second", "decoder_ms",
    "detokenize_ms", "input_bytes", "output_bytes", "eos_token_id", "sampled_final_token_id",
    "sampled_final_token_is_eog", "chat_template_present", "add_generation_prompt", "prompt_policy_id",
    "prompt_family", "prompt_variant", "translation_context_applied", "context_token_estimate", "model_load_ms",
    "context_init_ms", "total_ms", "failure_stage", "native_status", "native_return_code", "cpu_cap_applied",
    "cpu_cap_percent", "cpu_job_membership", "cpu_cap_evidence"};

const std::vector<std::string> kLoadReplyKeys = {
    "sessionId", "actualBackend", "device", "requestedGpuLayers", "actualGpuLayers", "fallbackReason",
    "provider", "actualRunVerified", "executionReport", "modelLoadMs", "contextInitMs"};

const std::vector<std::string> kRunReplyKeys = {
    "text", "generatedTokens", "nativeGeneratedTokens", "nativeOutputUtf8Bytes", "acceptedOutput",
    "reachedTokenLimit", "stopReason", "repetitionDetected", "totalMs", "failureStage", "nativeStatus",
    "nativeReturnCode", "tokenizerMs", "promptTokens", "promptDecodeMs", "promptTokensPerSecond",
    "generatedTokensPerSecond", "totalTokensPerSecond", "decoderMs", "detokenizeMs", "modelLoadMs",
    "contextInitMs", "actualBackend", "device", "requestedGpuLayers", "actualGpuLayers", "fallbackReason",
    "provider", "actualRunVerified", "executionReport"};

const std::vector<std::string> kFailureKeys = {
    "failureCode", "failureStage", "nativeStatus", "nativeReturnCode", "executionReport", "totalMs",
    "tokenizerMs", "promptTokens", "promptDecodeMs", "promptTokensPerSecond", "generatedTokensPerSecond",
    "totalTokensPerSecond", "decoderMs", "detokenizeMs", "requestedBackend", "actualBackend", "provider", "device",
    "actualGpuLayers", "fallbackReason", "modelLoadMs", "contextInitMs", "generatedTokens", "reachedTokenLimit",
    "stopReason", "repetitionDetected", "nativeOutputUtf8Bytes", "nativeGeneratedTokens"};

const CpuCapEvidence kGuarded{true, 70, true};

TEST(TranslationReportTest, EveryMapHasExactlyItsKeys) {
  ASSERT_EQ(kReportKeys.size(), 44u);
  ASSERT_EQ(kLoadReplyKeys.size(), 11u);
  ASSERT_EQ(kRunReplyKeys.size(), 30u);
  ASSERT_EQ(kFailureKeys.size(), 28u);
  TranslationRunOutput output;
  EXPECT_EQ(sorted(keysOf(translationReportToMap({}, kGuarded))), sorted(kReportKeys));
  EXPECT_EQ(sorted(keysOf(runReportToMap(output, kGuarded))), sorted(kReportKeys));
  EXPECT_EQ(sorted(keysOf(translationLoadReply(4, {}, kGuarded))), sorted(kLoadReplyKeys));
  EXPECT_EQ(sorted(keysOf(translationRunReply(output, kGuarded))), sorted(kRunReplyKeys));
  EXPECT_EQ(sorted(keysOf(runFailureDetails(output, kGuarded))), sorted(kFailureKeys));
  EXPECT_EQ(sorted(keysOf(translationRunReply(output, kGuarded)["executionReport"])), sorted(kReportKeys));
  EXPECT_EQ(sorted(keysOf(runFailureDetails(output, kGuarded)["executionReport"])), sorted(kReportKeys));
}

TEST(TranslationReportTest, FreshReportHasItsDefaultsWithTheirTypes) {
  TranslationExecutionReport report;
  report.promptPolicyId = "translation-quality-v1";
  const Json map = translationReportToMap(report, kGuarded);
  EXPECT_EQ(map["task_kind"], "translation");
  EXPECT_EQ(map["requested_backend"], "auto");
  EXPECT_EQ(map["provider"], "llama.cpp CPU");
  EXPECT_EQ(map["actual_backend"], "cpu");
  EXPECT_EQ(map["device"], "cpu");
  EXPECT_EQ(map["requested_priority"], "interactive");
  EXPECT_EQ(map["actual_run_verified"], false);
  EXPECT_EQ(map["eos_token_id"], -1);
  EXPECT_EQ(map["sampled_final_token_id"], -1);
  EXPECT_EQ(map["failure_stage"], "unknown");
  EXPECT_EQ(map["native_status"], "ok");
  EXPECT_EQ(map["prompt_policy_id"], "translation-quality-v1");
  for (const char* key : {"prompt_tokens", "formatted_prompt_tokens", "generated_tokens", "input_bytes",
                          "output_bytes", "context_token_estimate", "native_return_code", "requested_gpu_layers",
                          "actual_gpu_layers"}) {
    EXPECT_TRUE(map[key].is_number_integer()) << key;
    EXPECT_EQ(map[key], 0) << key;
  }
  for (const char* key : {"tokenizer_ms", "prompt_decode_ms", "prompt_tokens_per_second",
                          "generated_tokens_per_second", "total_tokens_per_second", "decoder_ms", "detokenize_ms",
                          "model_load_ms", "context_init_ms", "total_ms"}) {
    EXPECT_TRUE(map[key].is_number_float()) << key;
    EXPECT_EQ(map[key].get<double>(), 0.0) << key;
  }
  EXPECT_EQ(translationLoadReply(4, report, kGuarded)["sessionId"], 4);
}

TEST(TranslationReportTest, CpuCapKeysFollowTheGuard) {
  const Json guarded = translationReportToMap({}, kGuarded);
  EXPECT_EQ(guarded["cpu_cap_applied"], true);
  EXPECT_EQ(guarded["cpu_cap_percent"], 70);
  EXPECT_EQ(guarded["cpu_job_membership"], true);
  EXPECT_EQ(guarded["cpu_cap_evidence"], "verified_named_job_membership");
  const Json open = translationReportToMap({}, CpuCapEvidence{false, 70, false});
  EXPECT_EQ(open["cpu_cap_applied"], false);
  EXPECT_EQ(open["cpu_cap_percent"], 70);
  EXPECT_EQ(open["cpu_job_membership"], false);
  EXPECT_EQ(open["cpu_cap_evidence"], "hard_cap_unavailable");
}

TEST(TranslationReportTest, TokenRatesAreZeroWithoutTime) {
  TranslationExecutionReport report;
  report.promptTokens = 30;
  report.generatedTokens = 10;
  report.decoderMs = 500.0;
  updateTokenRates(report);
  EXPECT_EQ(report.promptTokensPerSecond, 0.0);
  EXPECT_DOUBLE_EQ(report.generatedTokensPerSecond, 20.0);
  EXPECT_DOUBLE_EQ(report.totalTokensPerSecond, 80.0);
  report = {};
  updateTokenRates(report);
  EXPECT_EQ(report.totalTokensPerSecond, 0.0);
}

TEST(TranslationReportTest, RunValuesGoWhereTheyBelong) {
  TranslationRunOutput output;
  output.text = "hallo";
  output.generatedTokens = 8;
  output.reachedTokenLimit = true;
  output.stopReason = "token_limit";
  output.report.generatedTokens = 99;  // the run's own count wins
  output.report.outputBytes = 5;
  output.report.requestedBackend = "vulkan";
  output.report.requestedGpuLayers = -1;
  const Json reply = translationRunReply(output, kGuarded);
  EXPECT_EQ(reply["text"], "hallo");
  EXPECT_EQ(reply["acceptedOutput"], true);
  EXPECT_EQ(reply["generatedTokens"], 8);
  EXPECT_EQ(reply["nativeGeneratedTokens"], 8);
  EXPECT_EQ(reply["nativeOutputUtf8Bytes"], 5);
  EXPECT_EQ(reply["stopReason"], "token_limit");
  EXPECT_EQ(reply["requestedGpuLayers"], -1);
  EXPECT_EQ(reply["executionReport"]["generated_tokens"], 8);
  const Json details = runFailureDetails(output, kGuarded);
  EXPECT_EQ(details["requestedBackend"], "vulkan");
  EXPECT_EQ(details["executionReport"]["generated_tokens"], 8);

  // A run cut off inside a character, or stray byte tokens: the reply still carries valid text,
  // with U+FFFD where bytes were unusable.
  for (const std::string& bytes : {std::string("ok\xE4\xB8"), std::string("ok\xFF" "a\xC0\xAF")}) {
    output.text = bytes;
    const std::string text = translationRunReply(output, kGuarded)["text"].get<std::string>();
    EXPECT_TRUE(common::decodeUtf8Strict(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
    EXPECT_EQ(text.rfind("ok\xEF\xBF\xBD", 0), 0u) << text;
  }
}

TEST(TranslationReportTest, RunFailureCodeFromStageAndStatus) {
  struct Case {
    const char* stage;
    const char* status;
    const char* code;
  };
  const Case cases[] = {
      {"deadlineExceeded", "deadline_exceeded", "TRANSLATION_DEADLINE_EXCEEDED"},
      {"prompt_decode", "deadline_exceeded", "TRANSLATION_DEADLINE_EXCEEDED"},
      {"deadlineExceeded", "cancelled", "TRANSLATION_DEADLINE_EXCEEDED"},
      {"cancelled", "cancelled", "TRANSLATION_CANCELLED"},
      {"generate", "cancelled", "TRANSLATION_CANCELLED"},
      {"validate", "invalid_decoding_config", "TRANSLATION_BAD_ARGS"},
      {"unknown", "native_runtime_failed", "TRANSLATION_RUN_FAILED"},
      {"prompt_decode", "decode_failed", "TRANSLATION_RUN_FAILED"},
  };
  for (const Case& c : cases) {
    TranslationRunOutput output;
    output.report.failureStage = c.stage;
    output.report.nativeStatus = c.status;
    EXPECT_EQ(runFailureCode(output), c.code) << c.stage << " " << c.status;
    EXPECT_EQ(runFailureDetails(output, kGuarded)["failureCode"], c.code);
  }
  TranslationRunOutput blank;
  blank.report.failureStage.clear();
  EXPECT_EQ(runFailureDetails(blank, kGuarded)["failureStage"], "unknown");
  EXPECT_EQ(translationLoadFailureDetails(), (Json{{"failureCode", "TRANSLATION_LOAD_FAILED"},
                                                  {"failureStage", "unknown"},
                                                  {"nativeStatus", "model_load_failed"},
                                                  {"nativeReturnCode", 0}}));
}

}  // namespace
}  // namespace host
