// The translation messages against today's wire, byte for byte: what the window's gateway and the
// agent send, what the tests and tools send, and what the main window answers; and what the codecs refuse.
#include "app/core/translation/translation_messages.h"

#include <gtest/gtest.h>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"

namespace app {
namespace {

using common::Json;

TEST(TranslationMessagesTest, TranslateRoundTrips) {
  // A segment of the window's adaptive path, every key set (its context is the fixed requirements).
  expectGoldenRoundTrip(
      kTranslationTranslate,
      R"({"requestId":"1766181000000000-4","attemptId":"1766181000000000-4:translation-1:segment-0","parentRequestId":"dock-1","deadlineAtMs":1766181012345,"trigger":"languageSwitch","text":"你好，世界","source":"简体中文","target":"英语","profile":"regular","modelId":"translation/hy-mt2-1.8b-q4","lastExplicitNonChineseTarget":"英语","translationContext":"翻译要求（仅作为指令，不得输出）：忠实表达原意；不添加解释、摘要、标签或前缀；不遗漏有意义内容；保持人名、术语、产品名和代词指代一致；保留有意义的数字、日期、时间、单位和占位符；OCR 噪声不得被扩写成正文；只输出当前段译文；保持原段落和句子顺序。","segmentIndex":0,"segmentCount":2,"workloadClass":"short","modelStrategy":"smallDirect"})",
      R"({"ok":true,"text":"hello","provenanceOnly":{"kept":true}})");
  // The agent's translation by a named model, and by a profile's default model (no trigger, no model).
  expectGoldenRoundTrip(
      kTranslationTranslate,
      R"({"requestId":"agent-1","trigger":"initial","text":"你好","source":"zh-Hans","target":"en","profile":"professional","modelId":"translation/hy-mt2-7b-q4"})",
      R"({"ok":false,"code":"inferenceUnavailable","failureCode":"inferenceUnavailable","failureStage":"unknown","nativeStatus":"gateway_unavailable","nativeReturnCode":0,"error":"翻译服务暂不可用，请重试"})");
  expectGoldenRoundTrip(kTranslationTranslate,
                        R"({"requestId":"1766181000000000-5","text":"世界","source":"zh-Hans","target":"en","profile":"regular"})",
                        R"({"ok":true,"text":"world"})");
  expectGoldenRoundTrip(kTranslationTranslate,
                        R"({"requestId":"1766181000000000-5","text":"hello","source":"自动检测","target":"自动"})",
                        R"({"ok":true,"text":"你好"})");
  // What the service's tests and the diagnostic tools add: a token limit, a priority, a prompt variant.
  expectGoldenRoundTrip(
      kTranslationTranslate,
      R"({"requestId":"req-gguf-1","parentRequestId":"workflow-1","text":"你好，世界","source":"简体中文","target":"英语","modelId":"translation/hy-mt2-1.8b-q4","maxNewTokens":6})",
      R"({"ok":false,"code":"generationFailed"})");
  expectGoldenRoundTrip(
      kTranslationTranslate,
      R"({"requestId":"diag-1","text":"hello","modelId":"translation/hy-mt2-1.8b-q4","priority":"background","promptVariant":"plain","fixtureId":"fixture-1","diagnosticOnly":true})",
      R"({"ok":true,"text":"你好"})");
}

TEST(TranslationMessagesTest, OtherRoundTrips) {
  expectGoldenRoundTrip(
      kTranslationPrewarm,
      R"({"requestId":"w1","parentRequestId":"dock-1","modelId":"translation/hy-mt2-1.8b-q4","profile":"regular"})",
      R"({"ok":false,"code":"cancelled","failureCode":"cancelled","failureStage":"cancelled","requestId":"w1","prewarmStarted":true,"prewarmCompleted":false})");
  expectGoldenRoundTrip(kTranslationPrewarm,
                        R"({"requestId":"w1","modelId":"translation/hy-mt2-1.8b-q4","profile":"professional"})",
                        R"({"ok":false,"code":"badResponse"})");
  expectGoldenRoundTrip(kTranslationCancel, R"({"requestId":"1766181000000000-4"})", R"({"cancelled":true})");
  expectGoldenRoundTrip(kTranslationFilePrefetch, R"({"modelId":"translation/core/small100-int8"})",
                        R"({"ok":true,"stage":"disk","modelId":"translation/core/small100-int8"})");
  expectGoldenRoundTrip(kTranslationFilePrefetch, R"({"modelId":"translation/core/small100-int8"})",
                        R"({"ok":false,"stage":"disk","modelId":"translation/core/small100-int8"})");
  expectGoldenRoundTrip(kTranslationFilePrefetch, "{}", R"({"ok":false,"code":"packageMissing","stage":"disk"})");
  expectGoldenRoundTrip(
      kTranslationPairs, R"({"profile":"professional"})",
      R"({"pairs":[{"source":"简体中文","target":"英语","via":null,"available":true,"installed":false,"direct":true},{"source":"英语","target":"简体中文","via":null,"available":false,"installed":false,"direct":false}]})");
  expectGoldenRoundTrip(kTranslationPairs, "{}", R"({"pairs":[]})");
  expectGoldenRoundTrip(
      kTranslationProfiles, "{}",
      R"({"profiles":[{"code":"regular","modelId":"translation/hy-mt2-1.8b-q4","specVerified":true,"installed":true,"available":true},{"code":"professional","modelId":"translation/hy-mt2-7b-q4","specVerified":false,"installed":false,"available":false}]})");
  expectGoldenRoundTrip(
      kTranslationModels, "{}",
      R"({"models":[{"id":"translation/hy-mt2-7b-q4","downloadState":"downloading","progress":0.25,"remainingSeconds":12,"modelId":"translation/hy-mt2-7b-q4","profile":"professional","displayName":"专业","capabilities":[]},{"modelId":"translation/hy-mt2-1.8b-q4","profile":"regular","displayName":"标准","capabilities":[]}]})");
  const char* const model = R"({"modelId":"translation/hy-mt2-7b-q4"})";
  const char* const accepted = R"({"accepted":true})";
  expectGoldenRoundTrip(kTranslationModelDownload, model, accepted);
  expectGoldenRoundTrip(kTranslationModelRetry, model, accepted);
  expectGoldenRoundTrip(kTranslationModelCancel, model, accepted);
  expectGoldenRoundTrip(kTranslationModelUninstall, model, accepted);
  // The main window's model status to the translation tabs: a download's progress, and a finished one
  // with the whole list.
  expectGoldenRoundTrip(
      kTranslationStatus,
      R"({"profile":"professional","modelId":"translation/hy-mt2-7b-q4","status":"downloading","downloadState":"downloading","installed":false,"progress":0.25,"remainingSeconds":12,"errorCode":null,"errorMessage":null,"models":null})",
      "null");
  expectGoldenRoundTrip(
      kTranslationStatus,
      R"({"profile":null,"modelId":"translation/core/small100-int8","status":"installed","downloadState":"installed","installed":true,"progress":1.0,"remainingSeconds":0,"errorCode":null,"errorMessage":null,"models":[{"modelId":"translation/core/small100-int8","installed":true}]})",
      "null");
}

TEST(TranslationMessagesTest, RequestsTheCodecsRefuse) {
  expectRefusals(kTranslationCancel, {{R"({})", "TRANSLATION_BAD_REQUEST_ID"},
                                      {R"({"requestId":""})", "TRANSLATION_BAD_REQUEST_ID"},
                                      {R"({"requestId":7})", "TRANSLATION_BAD_REQUEST_ID"},
                                      {R"({"requestId":null})", "TRANSLATION_BAD_REQUEST_ID"}});
  expectRefusals(kTranslationModelDownload, {{R"({})", "TRANSLATION_BAD_MODEL_ID"},
                                             {R"({"modelId":"  "})", "TRANSLATION_BAD_MODEL_ID"},
                                             {R"({"modelId":false})", "TRANSLATION_BAD_MODEL_ID"},
                                             {R"([])", "TRANSLATION_BAD_MODEL_ID"}});
  const std::string longId(1025, 'x');
  const std::string tooLong = R"({"requestId":")" + longId + R"("})";
  expectRefusals(kTranslationTranslate, {{R"([])", "TRANSLATION_BAD_REQUEST"},
                                         {R"({"text":3})", "TRANSLATION_BAD_REQUEST"},
                                         {R"({"trigger":true})", "TRANSLATION_BAD_REQUEST"},
                                         {R"({"deadlineAtMs":"soon"})", "TRANSLATION_BAD_REQUEST"},
                                         {R"({"maxNewTokens":1e300})", "TRANSLATION_BAD_REQUEST"},
                                         {R"({"diagnosticOnly":1})", "TRANSLATION_BAD_REQUEST"},
                                         {tooLong.c_str(), "TRANSLATION_BAD_REQUEST"}});
}

// Names arrive as enums once: an unknown name reads as the default a service used to fall back to,
// null as absent, and a fraction of a number is cut off.
TEST(TranslationMessagesTest, TranslateRequestNamesAndNumbersAreReadOnce) {
  const auto decode = [](const char* text) { return kTranslationTranslate.request.decode(*common::parseJson(text)); };
  const TranslationRequest odd =
      decode(R"({"trigger":"sometime","profile":"fast","priority":"urgent","deadlineAtMs":1766181012345.9,"maxNewTokens":6.5})");
  EXPECT_EQ(odd.trigger, TranslationTrigger::initial);
  EXPECT_EQ(odd.profile, TranslationQualityProfile::regular);
  EXPECT_EQ(odd.priority, InferencePriority::interactive);
  EXPECT_EQ(odd.deadlineAtMs, 1766181012345);
  EXPECT_EQ(odd.maxNewTokens, 6);
  const TranslationRequest known = decode(R"({"trigger":"manualRetry","profile":"professional","priority":"foreground"})");
  EXPECT_EQ(known.trigger, TranslationTrigger::manualRetry);
  EXPECT_EQ(known.profile, TranslationQualityProfile::professional);
  EXPECT_EQ(known.priority, InferencePriority::foreground);
  const TranslationRequest nulls = decode(R"({"trigger":null,"profile":null,"text":null,"diagnosticOnly":null})");
  EXPECT_FALSE(nulls.trigger || nulls.profile || nulls.text || nulls.diagnosticOnly);
  EXPECT_EQ(kTranslationTranslate.request.encode(nulls), Json::object()) << "absent stays absent";
}

TEST(TranslationMessagesTest, RepliesThatAreNoMapReadAsTheWindowsFailures) {
  EXPECT_EQ(kTranslationTranslate.reply.decode(Json::array()).wireMap["nativeStatus"], "gateway_unavailable");
  EXPECT_EQ(kTranslationPrewarm.reply.decode(Json()).wireMap, (Json{{"ok", false}, {"code", "badResponse"}}));
  const TranslationPairsReply pairs = kTranslationPairs.reply.decode(
      *common::parseJson(R"({"pairs":[{"source":"英语"},7,{"installed":true,"available":true}]})"));
  ASSERT_EQ(pairs.pairs.size(), 2u) << "map entries only";
  EXPECT_EQ(pairs.pairs[0].pair.sourceLabel, QStringLiteral("英语"));
  EXPECT_TRUE(pairs.pairs[0].pair.targetLabel.isEmpty());
  EXPECT_TRUE(pairs.pairs[1].installed && pairs.pairs[1].available);
  EXPECT_TRUE(kTranslationProfiles.reply.decode(*common::parseJson(R"({"profiles":[{"installed":true}]})")).profiles.empty())
      << "a profile without its code names nothing";
}

}  // namespace
}  // namespace app
