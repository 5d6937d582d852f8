#include "app/core/translation/pipelines/small100_tokenizer.h"

#include <gtest/gtest.h>

#include <system_error>

#include "common/json.h"

namespace app {
namespace {

using Ids = std::vector<qint64>;
using common::Json;

// No bare "▁" piece, as a word marker alone is no token. "▁ab" merges as ▁+a, then ▁a+b; "cd" has a merge of its own; 你/好 merge into 你好.
Json vocabularyJson(bool arrayMerges = true) {
  Json vocab = {{"<s>", 0}, {"<pad>", 1}, {"</s>", 2}, {"<unk>", 3}, {"a", 5},  {"b", 6},
                {"c", 7},   {"d", 8},     {"\u2581a", 9}, {"\u2581ab", 10}, {"cd", 11}, {"\u2581c", 12},
                {"\u2581cd", 13}, {"你", 14}, {"好", 15}, {"你好", 16}, {"\u2581你", 17}, {"\u2581你好", 18},
                {",", 19}, {"\u2581,", 20}};
  Json merges = Json::array();
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"\u2581", "a"}, {"\u2581a", "b"}, {"c", "d"}, {"\u2581", "cd"}, {"\u2581", "c"}, {"你", "好"},
      {"\u2581", "你好"}, {"\u2581", "你"}, {"\u2581", ","}};
  for (const auto& [l, r] : pairs) merges.push_back(arrayMerges ? Json::array({l, r}) : Json(l + " " + r));
  return {{"added_tokens", Json::array({{{"id", 0}, {"content", "<s>"}, {"special", true}},
                                        {{"id", 2}, {"content", "</s>"}, {"special", true}},
                                        {{"id", 128022}, {"content", "__en__"}, {"special", true}},
                                        {{"id", 30}, {"content", "plain"}}})},
          {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}}}};
}

const Small100Tokenizer& tokenizer() {
  static const Small100Tokenizer instance = Small100Tokenizer::fromJson(common::writeJson(vocabularyJson()));
  return instance;
}

TEST(Small100TokenizerTest, EncodesWordsWithTheLowestRankedMergesFirst) {
  const struct {
    const char* label;
    QString text;
    Ids ids;
  } cases[] = {
      {"two words", "ab cd", {10, 13}},
      {"only spaces", "   \t ", {}},
      {"ideographic space alone", QStringLiteral("\u3000"), {}},
      {"ideographic space splits", QStringLiteral("ab\u3000ab"), {10, 10}},
      {"full-width comma folds to ASCII", QStringLiteral("，"), {20}},
      {"CJK merges", QStringLiteral("你好"), {18}},
      {"a missing piece is unknown", "abx", {10, 3}},
      {"missing pieces across words give one unknown", "xy zz", {3}},
      {"a found piece ends the unknown run", "xy ab zz", {3, 10, 3}},
      {"a character outside the BMP stays one symbol", QStringLiteral("a\U0001F600b"), {9, 3, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenizer().encode(c.text), c.ids) << c.label;
}

TEST(Small100TokenizerTest, BothMergeFormsGiveTheSameRanks) {
  const auto strings = Small100Tokenizer::fromJson(common::writeJson(vocabularyJson(false)));
  for (const QString& text : {QStringLiteral("ab cd 你好 abab"), QStringLiteral("c d cd")})
    EXPECT_EQ(strings.encode(text), tokenizer().encode(text)) << text.toStdString();
}

TEST(Small100TokenizerTest, TheLimitCountsIdsAndPassesAtEquality) {
  QString text;
  for (int i = 0; i < 1022; ++i) text += QStringLiteral("ab ");
  EXPECT_EQ(tokenizer().encode(text, 1022).size(), 1022u);
  try {
    tokenizer().encode(text + QStringLiteral("ab"), 1022);
    FAIL() << "no limit failure";
  } catch (const Small100TokenLimitExceeded& exceeded) {
    EXPECT_EQ(exceeded.count(), 1023);
    EXPECT_EQ(exceeded.limit(), 1022);
    EXPECT_STREQ(exceeded.what(), "sourceTokenLimitExceeded(1023/1022)");
  }
}

TEST(Small100TokenizerTest, DecodingDropsSpecialUnknownPaddingAndMissingIds) {
  EXPECT_EQ(tokenizer().decode({0, 1, 2, 3, 128022, 99999}), "");
  EXPECT_EQ(tokenizer().decode({10, 13, 18}), QStringLiteral("ab cd 你好"));
  EXPECT_EQ(tokenizer().decode({30}), "plain") << "an added token that is not special has text";
}

TEST(Small100TokenizerTest, BadFilesFailWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[]", "tokenizer model is missing"},
      {R"({"model": []})", "tokenizer model is missing"},
      {R"({"model": {"vocab": [], "merges": []}})", "tokenizer vocab or merges is missing"},
      {R"({"model": {"vocab": {}, "merges": {}}})", "tokenizer vocab or merges is missing"},
      {R"({"model": {"vocab": {"a": "1"}, "merges": []}})", "tokenizer vocab entry is invalid"},
      {R"({"model": {"vocab": {"a": -1}, "merges": []}})", "tokenizer vocab id is invalid"},
      {R"({"model": {"vocab": {"<unk>": 0}, "merges": [["a"]]}})", "tokenizer merge is invalid"},
      {R"({"model": {"vocab": {"<unk>": 0}, "merges": [7]}})", "tokenizer merge is invalid"},
      {R"({"added_tokens": {}, "model": {"vocab": {"<unk>": 0}, "merges": []}})", "tokenizer added_tokens is invalid"},
      {R"({"added_tokens": [{"id": "1", "content": "x"}], "model": {"vocab": {"<unk>": 0}, "merges": []}})",
       "tokenizer added token is invalid"},
      {R"({"model": {"vocab": {"a": 0.9}, "merges": []}})", "tokenizer <unk> is missing"},
  };
  for (const auto& c : cases) {
    try {
      Small100Tokenizer::fromJson(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const Small100TokenizerFormatError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.text;
    }
  }
  EXPECT_THROW(Small100Tokenizer::fromJson("{\"model\": "), Small100TokenizerFormatError) << "a JSON syntax error";
  EXPECT_THROW(Small100Tokenizer::fromFile("/nonexistent/tokenizer.json"), std::system_error);
}

TEST(Small100TokenizerTest, GlossaryTermsApplyWithinTheirBounds) {
  const auto& t = tokenizer();
  EXPECT_EQ(t.applyBoundedTranslationTerms("ab cd", "  "), "ab cd");
  EXPECT_EQ(t.applyBoundedTranslationTerms("ab cd", QStringLiteral("术语对照：ab=XY; C=")), "XY cd");
  EXPECT_EQ(t.applyBoundedTranslationTerms("say XY", QStringLiteral("术语对照：ab=XY")), "say ab")
      << "a pair works in the other direction";
  EXPECT_EQ(t.applyBoundedTranslationTerms("ab cd", QStringLiteral("其他：ab=XY")), "ab cd") << "other lines are not read";
  EXPECT_EQ(t.applyBoundedTranslationTerms(QStringLiteral("李 李白 诗"), QStringLiteral("专名对照：李=Li;李白=Li Bai")),
            QStringLiteral("Li Li Bai 诗"))
      << "the longer term wins where both match";
  EXPECT_EQ(t.applyBoundedTranslationTerms("ab", QStringLiteral("术语对照：ab=x;ab=y")), "x") << "the first term wins";

  // 32 usable terms at most; a replacement of 33 ids is skipped while later ones are taken.
  QString context = QStringLiteral("术语对照：");
  QString source;
  QString longReplacement;
  for (int i = 0; i < 33; ++i) longReplacement += QStringLiteral("ab ");
  context += QStringLiteral("w0x=%1;").arg(longReplacement);
  source += QStringLiteral("w0x ");
  for (int i = 1; i <= 33; ++i) {
    context += QStringLiteral("w%1x=v%1x;").arg(i);
    source += QStringLiteral("w%1x ").arg(i);
  }
  const QString applied = t.applyBoundedTranslationTerms(source, context);
  EXPECT_TRUE(applied.startsWith(QStringLiteral("w0x v1x v2x "))) << applied.toStdString();
  EXPECT_TRUE(applied.contains(QStringLiteral("v32x w33x"))) << applied.toStdString();
}

}  // namespace
}  // namespace app
