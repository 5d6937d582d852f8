#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"

namespace host {

// How one local translation was produced. The runtime owns one: its load fills the load fields
// and every run resets and rewrites the run fields.
struct TranslationExecutionReport {
  std::string requestId;
  std::string taskKind = "translation";
  std::string modelId;
  std::string requestedBackend = "auto";
  std::string provider = "llama.cpp CPU";
  std::string actualBackend = "cpu";
  std::string device = "cpu";
  std::int32_t requestedGpuLayers = 0;
  std::int32_t actualGpuLayers = 0;
  std::string fallbackReason;
  std::string requestedPriority = "interactive";
  bool actualRunVerified = false;
  double tokenizerMs = 0.0;
  std::int64_t promptTokens = 0;
  std::int64_t formattedPromptTokens = 0;
  std::int64_t generatedTokens = 0;
  double promptDecodeMs = 0.0;
  double promptTokensPerSecond = 0.0;
  double generatedTokensPerSecond = 0.0;
  double totalTokensPerSecond = 0.0;
  double decoderMs = 0.0;
  double detokenizeMs = 0.0;
  std::int64_t inputBytes = 0;
  std::int64_t outputBytes = 0;
  std::int32_t eosTokenId = -1;
  std::int32_t sampledFinalTokenId = -1;
  bool sampledFinalTokenIsEog = false;
  bool chatTemplatePresent = false;
  bool addGenerationPrompt = false;
  std::string promptPolicyId;
  std::string promptFamily;
  std::string promptVariant;
  bool translationContextApplied = false;
  std::int64_t contextTokenEstimate = 0;
  double modelLoadMs = 0.0;
  double contextInitMs = 0.0;
  double totalMs = 0.0;
  std::string failureStage = "unknown";
  std::string nativeStatus = "ok";
  std::int64_t nativeReturnCode = 0;
};

// The result of one run; `report` is the runtime's report as the run left it, except that
// `generatedTokens` below stands for its generated_tokens.
struct TranslationRunOutput {
  std::string text;
  std::int64_t generatedTokens = 0;
  bool reachedTokenLimit = false;
  std::string stopReason;
  bool repetitionDetected = false;
  TranslationExecutionReport report;
};

// The CPU guard's verdict as every report map carries it.
struct CpuCapEvidence {
  bool capApplied = false;  // cap applied, job membership and read-back all true
  std::uint32_t capPercent = 0;
  bool jobMembership = false;
};

inline constexpr char kTranslationLoadFailed[] = "TRANSLATION_LOAD_FAILED";
inline constexpr char kTranslationLoadFailedMessage[] = "Translation model load failed.";
inline constexpr char kTranslationRunFailedMessage[] = "Translation generation failed.";

// Fills the three tokens-per-second figures from the counts and times; 0 where a time is 0.
void updateTokenRates(TranslationExecutionReport& report);

// The snake_case execution report map: the report's 40 fields and the four CPU-cap keys.
common::Json translationReportToMap(const TranslationExecutionReport& report, const CpuCapEvidence& cpu);
// The same for a run, with generated_tokens from the run's count.
common::Json runReportToMap(const TranslationRunOutput& output, const CpuCapEvidence& cpu);

// Reply of a successful loadTranslationModel (11 keys) and runTranslation (30 keys).
common::Json translationLoadReply(std::int64_t sessionId, const TranslationExecutionReport& report,
                                  const CpuCapEvidence& cpu);
common::Json translationRunReply(const TranslationRunOutput& output, const CpuCapEvidence& cpu);

// Details of a failed load (no report travels with it).
common::Json translationLoadFailureDetails();
// Error code of a failed run, from its failure stage and native status.
std::string runFailureCode(const TranslationRunOutput& output);
// Details of a failed run (28 keys).
common::Json runFailureDetails(const TranslationRunOutput& output, const CpuCapEvidence& cpu);

}  // namespace host
