// Characters per language by Unicode block, and the line shown under an editor.
#include "app/core/translation/text/text_language_statistics.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/layered_language_identifier.h"
#include "app/core/translation/text/translation_reply_messages.h"

namespace app {
namespace {

using common::Json;

TEST(TextLanguageStatisticsTest, CountsFollowTheBlocksAndThePreferredLatinLanguage) {
  const TextLanguageStatistics mixed = TextLanguageStatistics::analyze("Hello 世界");
  EXPECT_EQ(encodeTextLanguageStatistics(mixed), (Json::array({Json{{"code", "en"}, {"label", "英语"}, {"count", 5}},
                                          Json{{"code", "zh-Hans"}, {"label", "中文"}, {"count", 2}}})));
  EXPECT_EQ(mixed.total(), 7);
  EXPECT_EQ(mixed.format(), "英语：5 · 中文：2 · 共计：7 字");

  struct Case {
    const char* text;
    std::optional<QString> preferred;
    const char* line;
  };
  const Case cases[] = {
      {"Hello 世界", QString("fr"), "法语：5 · 中文：2 · 共计：7 字"},
      {"Hello 世界", QString("ru"), "英语：5 · 中文：2 · 共计：7 字"},
      {"12, 34.", std::nullopt, ""},
      {"Quarterlyrep", std::nullopt, "共计：12 字"},
      {"東京へ行く", std::nullopt, "共计：5 字"},  // kanji count as Japanese beside kana
      {"東京 abc", std::nullopt, "中文：2 · 英语：3 · 共计：5 字"},
      {"\u0E01\u0E40\u0E4E", std::nullopt, "共计：1 字"},  // Thai stops at U+0E3A
      {"안녕 привет", std::nullopt, "韩语：2 · 俄语：6 · 共计：8 字"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextLanguageStatistics::analyze(QString::fromUtf8(c.text), c.preferred).format(), QString::fromUtf8(c.line))
        << c.text;
  }
  EXPECT_EQ(TextLanguageStatistics::analyze("東京へ").counts().front().code, "ja");
  EXPECT_EQ(encodeTextLanguageStatistics(TextLanguageStatistics::analyze("1 2")), Json::array());
}

TEST(TextLanguageStatisticsTest, RunsKeepNeutralCharactersWithTheRunInProgress) {
  using Runs = std::vector<TextLanguageRun>;
  EXPECT_EQ(TextLanguageStatistics::runs("123 abc"), (Runs{{std::nullopt, "123 "}, {QString("en"), "abc"}}));
  EXPECT_EQ(TextLanguageStatistics::runs(QString::fromUtf8("你好，world! こんにちは")),
            (Runs{{QString("ja"), QString::fromUtf8("你好，")},
                  {QString("en"), "world! "},
                  {QString("ja"), QString::fromUtf8("こんにちは")}}));
  EXPECT_EQ(TextLanguageStatistics::runs("12, 34."), (Runs{{std::nullopt, "12, 34."}}));
  EXPECT_TRUE(TextLanguageStatistics::runs("").empty());
  EXPECT_EQ(TextLanguageStatistics::runs(QString::fromUtf8("a\U0001F600b")).front().text, QString::fromUtf8("a\U0001F600b"));

  // With the identifier a French passage inside Chinese text is French, not English.
  const LayeredLanguageIdentifier identifier(std::make_shared<CompactLatinLanguageClassifier>());
  const QString mixed = QString::fromUtf8("请翻译：Les fichiers sont enregistrés et vous pouvez fermer la fenêtre maintenant。谢谢");
  const Runs runs = TextLanguageStatistics::runs(mixed, &identifier);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].code, QString("fr"));
  EXPECT_EQ(TextLanguageStatistics::runs(QString::fromUtf8("请 ok 谢谢"), &identifier)[1].code, QString("en"));
}

}  // namespace
}  // namespace app
