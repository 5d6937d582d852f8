// The pure rules of the translation window: messages, retry tests and joins, the web-novel
// context, recognised-text blocks and cloud language names.
#include "app/features/translation/translation_reply_rules.h"

#include <gtest/gtest.h>

#include "app/core/translation/cloud/cloud_translation_language_catalog.h"
#include "app/features/translation/translation_gateway_messages.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

// The rules read replies as the gateway decodes them.
TranslationReply reply(const Json& map) { return decodeTranslationReply(map); }
std::optional<QString> textValue(const Json& value) { return common::textOf(Json{{"v", value}}, "v"); }

TEST(TranslationReplyRulesTest, FailureMessagesAndFirstStrings) {
  EXPECT_EQ(translationFailureMessage(reply({{"qualityFailureReason", "promptLeak"}, {"error", "x"}}), "f"), "模型返回了提示词内容，请重试。");
  EXPECT_EQ(translationFailureMessage(reply({{"qualityFailureReason", "other"}, {"error", "x"}}), "f"), "x");
  EXPECT_EQ(translationFailureMessage(reply({{"error", ""}}), "f"), "f");
  EXPECT_EQ(firstString(textValue(""), textValue("b")), "b");
  EXPECT_FALSE(firstString(textValue(3), textValue(Json())).has_value());
}

TEST(TranslationReplyRulesTest, TruncatedResultsAndRetryJoins) {
  for (const Json& map : {Json{{"qualityFailureReason", "truncated"}}, Json{{"code", "token_limit"}}, Json{{"code", "truncated"}},
                            Json{{"reachedTokenLimit", true}}, Json{{"stopReason", "token_limit"}},
                            Json{{"translationTiming", {{"reachedTokenLimit", true}}}},
                            Json{{"translationTiming", {{"stopReason", "token_limit"}}}}})
    EXPECT_TRUE(isTruncatedSegmentResult(reply(map))) << map.dump();
  EXPECT_FALSE(isTruncatedSegmentResult(reply({{"code", "generationFailed"}, {"translationTiming", "x"}})));
  EXPECT_TRUE(isSourceTokenLimitFailure(reply({{"code", "x"}, {"failureCode", "sourceTokenLimitExceeded"}})));
  EXPECT_EQ(segmentStopReason(reply({{"stopReason", ""}, {"translationTiming", {{"stopReason", "eog"}}}})), "eog");

  struct Row {
    QStringList parts;
    QString target;
    QString joined;
  };
  const Row rows[] = {{{"Hello", "world"}, "en", "Hello world"},     {{"你好", "世界"}, "zh-Hans", "你好世界"},
                      {{"Hello.", "World"}, "en", "Hello.World"},    {{"Hello", ", world"}, "en", "Hello, world"},
                      {{"Line\n", "next"}, "en", "Line\nnext"},      {{"a", "b", "c"}, "en", "a b c"},
                      {{"only"}, "en", "only"}};
  for (const Row& row : rows) EXPECT_EQ(joinRetryTranslations(row.parts, row.target), row.joined) << row.joined.toStdString();
}

TEST(TranslationReplyRulesTest, WebNovelContext) {
  EXPECT_TRUE(looksLikeChineseWebNovel("他获得了系统积分"));  // "系统" and "系统积分"
  EXPECT_FALSE(looksLikeChineseWebNovel("系统系统系统"));
  const TranslationContext novel = initialTranslationContext("zh-Hans", "系统给了他天赋", "自动");
  EXPECT_EQ(novel.tailTokenLimit, 256);
  ASSERT_EQ(novel.terms.size(), 8u);
  EXPECT_EQ(novel.terms[0].first, "高武世界");
  EXPECT_TRUE(novel.style.has_value());
  EXPECT_EQ(initialTranslationContext("自动检测", "系统给了他天赋", "en").tailTokenLimit, 160);
  EXPECT_FALSE(initialTranslationContext("zh-Hans", "系统给了他天赋", "ja").style.has_value());
}

TEST(TranslationReplyRulesTest, RecognisedBlocksAndBreakdowns) {
  const QString text = "第一行\n第二行\n第一行";
  const std::vector<TranslationOcrBlock> blocks =
      translationOcrBlocks(text, reply({{"lines", Json::array({{{"text", "第一行"}}, {{"text", "缺失"}}, 5, {{"text", "第一行"}}})}}).lineTexts);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].start, 0);
  EXPECT_EQ(blocks[1].start, 8) << "the same text found again after the first";
  EXPECT_TRUE(translationOcrBlocks(text, reply({{"lines", "x"}}).lineTexts).empty());
  EXPECT_FALSE(isMultilingualBreakdown(reply({{"languageBreakdown", Json::array({{{"count", 10}}, {{"count", 0}}})}}).languageCounts));
  EXPECT_TRUE(isMultilingualBreakdown(reply({{"languageBreakdown", Json::array({{{"count", 10}}, {{"count", 1}}})}}).languageCounts));
}

TEST(TranslationReplyRulesTest, CloudLanguageNames) {
  EXPECT_EQ(cloudLanguageCode("日本語", nullptr), "ja");
  EXPECT_EQ(cloudLanguageCode(" English ", nullptr), "en");
  EXPECT_FALSE(cloudLanguageCode("Klingon", nullptr).has_value());
  EXPECT_EQ(cloudLanguageLabel("english", nullptr), "英语");
  EXPECT_EQ(cloudLanguageLabel("日本語", nullptr), "日本語") << "outside the product languages the text stays";
  const TranslationModelCapabilities common = CloudTranslationLanguageCatalog::forModel("m", "p");
  EXPECT_EQ(cloudLanguageCode("zh", &common), "zh-Hans");
  EXPECT_EQ(cloudLanguageLabel("zh", &common), "简体中文");
}

}  // namespace
}  // namespace app
