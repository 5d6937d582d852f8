// The translation entry and the two failure timing maps.
#include "app/core/translation/timing/translation_timing_messages.h"

#include <gtest/gtest.h>

#include "app/core/translation/timing/translation_ledger_file.h"

namespace app {
namespace {

using common::Json;

std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  return keys;
}

TEST(TranslationLedgerEntryTest, BareReplyGivesDefaultsAndOnlyAdmittedKeys) {
  const common::ManualClock clock(1'700'000'000'123'456);
  const Json entry = translationLedgerEntry(Json::object(), {{"ok", false}, {"code", "cancelled"}}, clock);
  EXPECT_EQ(entry["requestId"], "translation-1700000000123456");
  EXPECT_EQ(entry["attemptId"], "translation-1700000000123456:translation");
  EXPECT_EQ(entry["event"], "translation_failed");
  EXPECT_EQ(entry["trigger"], "initial");
  EXPECT_EQ(entry["buildMode"], "release");
  EXPECT_EQ(entry["success"], false);
  EXPECT_EQ(entry["guardResult"], "fail");
  EXPECT_EQ(entry["failureCode"], "cancelled");
  EXPECT_EQ(entry["repetitionDetected"], false);
  EXPECT_EQ(entry["modelLoadCount"], 1);
  EXPECT_EQ(entry["inferenceHostStartCount"], 1);
  EXPECT_TRUE(entry["modelVersion"].is_null());
  // Every key it builds reaches the ledger, in the ledger's order, starting as the table does.
  EXPECT_EQ(keysOf(sanitizeTranslationLedgerEvent(entry)), keysOf(entry));
  EXPECT_EQ(entry.size(), 82u);
  EXPECT_EQ(keysOf(entry).front(), "requestId");
  EXPECT_EQ(keysOf(entry).back(), "failureReason");
}

TEST(TranslationLedgerEntryTest, TakesTimingBeforeReportAndReportBeforeTimingForBackends) {
  const Json request{{"requestId", "r1"}, {"modelId", "translation/hy-mt2-1.8b-q4"}, {"trigger", "sourceEdit"},
                     {"segmentIndex", 2}, {"attemptId", "r1:seg2"}};
  const Json reply{{"ok", true},
                   {"effectiveModelId", "  "},
                   {"actualModelId", "translation/hy-mt2-1.8b-q4"},
                   {"translationTiming",
                    {{"promptTokens", 11}, {"provider", "timing"}, {"pipelineCacheHit", true}, {"stopReason", "eos"}}},
                   {"executionReport",
                    {{"prompt_tokens", 99}, {"generated_tokens", 7}, {"provider", "cpu"}, {"decoder_ms", 3.5}}}};
  const Json entry = translationLedgerEntry(request, reply);
  EXPECT_EQ(entry["attemptId"], "r1:seg2");
  EXPECT_EQ(entry["event"], "translation_completed");
  EXPECT_EQ(entry["trigger"], "sourceEdit");
  EXPECT_EQ(entry["actualModelId"], "translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(entry["promptFamily"], "hyMt2");
  EXPECT_FALSE(entry["modelVersion"].is_null()) << "the catalog's revision";
  EXPECT_EQ(entry["promptTokens"], 11);
  EXPECT_EQ(entry["nativeGeneratedTokens"], 7);
  EXPECT_EQ(entry["provider"], "cpu");
  EXPECT_EQ(entry["decoderMs"], 3.5);
  EXPECT_EQ(entry["segmentIndex"], 2);
  EXPECT_EQ(entry["guardResult"], "pass");
  EXPECT_EQ(entry["modelLoadCount"], 0);
  EXPECT_EQ(entry["inferenceHostStartCount"], 0);
}

TEST(ExplicitTranslationTimingTest, CacheHitsHostFailuresAndHashes) {
  ExplicitTimingInputs in;
  in.trigger = TranslationTrigger::manualRetry;
  in.parentRequestId = QStringLiteral("w1");
  in.requestId = QStringLiteral("w1:0");
  in.resolveTiming = {{"pipelineCacheHit", true}, {"pipelineResolveMs", 4}};
  in.failureCode = QStringLiteral("generationFailed");
  in.failureStage = QStringLiteral("fastVerify");
  in.sourceText = QStringLiteral("abc");
  in.totalElapsedMs = 40;
  in.hostFailure = HostRuntimeFailureFacts{QStringLiteral("TRANSLATION_DECODE_FAILED"), QStringLiteral("sample"),
                                           QStringLiteral("decode_error"), -3, 12.0,
                                           Json{{"model_load_ms", 800}, {"generated_tokens", 5.9}}};
  const Json timing = explicitTranslationTiming(in);
  EXPECT_EQ(keysOf(timing).front(), "requestId");
  EXPECT_EQ(timing["trigger"], "manualRetry");
  EXPECT_EQ(timing["parentRequestId"], "w1");
  EXPECT_TRUE(timing["registryVerifyMs"].is_null());
  EXPECT_EQ(timing["pipelineResolveMs"], 4);
  EXPECT_EQ(timing["modelLoadMs"], 0);
  EXPECT_EQ(timing["contextInitMs"], 0);
  EXPECT_EQ(timing["nativeRunMs"], 12.0);
  EXPECT_EQ(timing["generatedTokens"], 5);
  EXPECT_EQ(timing["inputUtf8Bytes"], 3);
  EXPECT_EQ(timing["inputSha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(timing["failureCode"], "TRANSLATION_DECODE_FAILED");
  EXPECT_EQ(timing["failureStage"], "sample");
  EXPECT_EQ(timing["nativeStatus"], "decode_error");
  EXPECT_EQ(timing["nativeReturnCode"], -3);
  EXPECT_EQ(timing["guardResult"], "fail");

  in.hostFailure.reset();
  in.resolveTiming = Json();
  in.executionReport = {{"modelLoadMs", 9}, {"native_return_code", 2.7}, {"output_bytes", 17}};
  in.generation = GenerationTimingFacts{20.0, QStringLiteral("输出"), 4, std::nullopt, true, false};
  const Json second = explicitTranslationTiming(in);
  EXPECT_EQ(second["modelLoadMs"], 9);
  EXPECT_EQ(second["failureCode"], "generationFailed");
  EXPECT_EQ(second["failureStage"], "unknown") << "not a native stage";
  EXPECT_EQ(second["nativeReturnCode"], 2);
  EXPECT_EQ(second["nativeOutputUtf8Bytes"], 17);
  EXPECT_EQ(second["generatedTokens"], 4);
  EXPECT_EQ(second["repetitionDetected"], true);
  EXPECT_EQ(second["nativeRunMs"], 20.0);
  EXPECT_EQ(keysOf(sanitizeTranslationLedgerEvent(second)).size(), second.size());
}

TEST(ProfileFailureTimingTest, WithAndWithoutAnAttempt) {
  const Json none = profileFailureTiming(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("r"),
                                         QStringLiteral("软件"), 30, TranslationTrigger::initial);
  EXPECT_EQ(none, (Json{{"requestId", "r"}, {"trigger", "initial"}, {"parentRequestId", nullptr},
                        {"inputUtf8Bytes", 6}, {"outputUtf8Bytes", 0}, {"generatedTokens", 0}, {"stopReason", nullptr},
                        {"repetitionDetected", false}, {"reachedTokenLimit", false}, {"nativeRunMs", 30},
                        {"qualityFailureReason", nullptr}}));
  const Json some = profileFailureTiming(ProfileAttemptFacts{9, QStringLiteral("maxTokens"), false, true}, QStringLiteral("p"),
                                         QStringLiteral("truncated"), QStringLiteral("r"), QString(), 1,
                                         TranslationTrigger::languageSwitch);
  EXPECT_EQ(some["generatedTokens"], 9);
  EXPECT_EQ(some["stopReason"], "maxTokens");
  EXPECT_EQ(some["reachedTokenLimit"], true);
  EXPECT_EQ(some["qualityFailureReason"], "truncated");
}

}  // namespace
}  // namespace app
