// The structural output guard: its test order, protected tokens, numbers, repetition and scripts.
#include <gtest/gtest.h>

#include <QVariant>

#include "app/core/translation/text/mechanical_repetition.h"
#include "app/core/translation/text/prompt_leak.h"
#include "app/core/translation/text/protected_token_analysis.h"
#include "app/core/translation/text/script_counts.h"
#include "app/core/translation/text/translation_output_guard.h"

namespace app {
namespace {

using R = TranslationEscalationReason;

TranslationGuardResult check(const QString& source, const QString& target, const QString& output,
                             bool tokenLimit = false) {
  return StructuralTranslationOutputGuard().evaluateSync(tokenLimit, source, target, output);
}

QString repeated(const QString& piece, int times) { return piece.repeated(times); }

// Varied prose with exactly `length` significant code points.
QString proseOf(qsizetype length) {
  QString text = QStringLiteral(
      "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore "
      "magna aliqua Ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip commodo");
  while (significantLength(text) > length) text.chop(1);
  return text;
}

TEST(TranslationOutputGuardTest, TheFirstFailingTestDecides) {
  struct Case {
    const char* name;
    QString source;
    QString target;
    QString output;
    bool tokenLimit;
    std::optional<R> reason;
  };
  const QString english = "The weather is fine today and we walk.";
  const Case cases[] = {
      {"blank", "abc", "en", " \n  ", true, R::emptyOutput},
      {"leak beats lost url", "see https://a.example/x", "en", "<end_of_turn> see", false, R::promptLeak},
      {"placeholder lost", "Hello {name}, welcome", "zh-Hans", QString::fromUtf8("你好，欢迎"), false,
       R::protectedTokenChanged},
      {"repetition", "abc", "en", "ababababa", false, R::repeatedOutput},
      {"token limit beats length", QString(40, 'x'), "en", "ok fine", true, R::truncated},
      {"korean wants hangul", english, "ko", english, false, R::wrongTargetLanguage},
      {"chinese takes latin", english, "zh-Hans", english, false, std::nullopt},
      {"japanese needs kana", "sample text here", "ja", QString::fromUtf8("今日天気良好私達散歩行事予定"), false,
       R::wrongTargetLanguage},
      {"alias target", english, QString::fromUtf8("中文"), QString::fromUtf8("Привет мир как дела у тебя"), false,
       R::wrongTargetLanguage},
      {"unknown target", english, "xx", QString::fromUtf8("Привет мир как дела у тебя"), false, std::nullopt},
      {"19 significant never judged", QString(19, 'a'), "en", "a", false, std::nullopt},
      {"ratio 0.1", QString(20, 'a'), "en", "ab", false, R::abnormalLength},
      {"ratio 6.0 passes", QString(20, 'a'), "en", proseOf(120), false, std::nullopt},
      {"ratio 6.05 fails", QString(20, 'a'), "en", proseOf(121), false, R::abnormalLength},
  };
  for (const Case& c : cases) {
    const TranslationGuardResult result = check(c.source, c.target, c.output, c.tokenLimit);
    EXPECT_EQ(result.reason, c.reason) << c.name;
    EXPECT_EQ(result.finalGateResult() == "hard_failure", c.reason.has_value()) << c.name;
  }
  const TranslationGuardResult leak = check("see https://a.example/x", "en", "<end_of_turn> see");
  EXPECT_TRUE(leak.missingCriticalTokens.isEmpty());
  const TranslationGuardResult lost = check("Hello {name}, welcome", "zh-Hans", QString::fromUtf8("你好，欢迎"));
  EXPECT_EQ(lost.missingCriticalTokens, QStringList{"{name}"});
}

TEST(TranslationOutputGuardTest, ProtectedTokensAndNumbers) {
  // The source URL's full stop is cut, and URLs compare without case.
  EXPECT_TRUE(ProtectedTokenAnalysis::analyze("Read https://Example.org/Path.", QString::fromUtf8("阅读 HTTPS://EXAMPLE.ORG/PATH"))
                  .missingCriticalTokens.isEmpty());
  EXPECT_EQ(ProtectedTokenAnalysis::analyze("Mail a.b@c.io or %1$s", "Mail A.B@C.IO").missingCriticalTokens,
            QStringList{"%1$s"});

  struct Case {
    const char* source;
    const char* output;
    QStringList changed;
    QStringList warnings;
  };
  const Case cases[] = {
      {"It costs 3.5 euros", "Cela coûte 3,5 euros", {}, {}},
      {"We sold 1,234 units", "卖出 1234 件", {}, {}},
      {"It weighs 1,234.5 kg", "重 1234.5 公斤", {"1,234.5"}, {}},
      {"Meet at 12:30", "在 12-30 见", {}, {}},
      {"Intro\n12\nBody text", "Intro body text", {}, {"12"}},
      {"Intro\n3-5\nBody", "Intro body", {"3-5"}, {}},
      {"Intro\n12%\nBody", "Intro body", {"12"}, {}},
      {"Total 12 apples", "Total apples", {"12"}, {}},
      {"Pay \xEF\xBC\x91\xEF\xBC\x92 now", "Pay 12 now", {}, {}},  // full-width digits fold
  };
  for (const Case& c : cases) {
    const ProtectedTokenAnalysis analysis =
        ProtectedTokenAnalysis::analyze(QString::fromUtf8(c.source), QString::fromUtf8(c.output));
    EXPECT_EQ(analysis.changedNumericTokens, c.changed) << c.source;
    EXPECT_EQ(analysis.numericWarnings, c.warnings) << c.source;
    EXPECT_FALSE(analysis.failed()) << c.source;
  }
  const TranslationGuardResult warned = check("It weighs 1,234.5 kg in total here", "fr", "Il pese 1234.5 kg au total ici");
  EXPECT_TRUE(warned.accepted());
  EXPECT_EQ(warned.finalGateResult(), "accepted_with_warnings");
  EXPECT_EQ(check("Hello there friend", "fr", "Bonjour mon ami").finalGateResult(), "accepted");
}

TEST(TranslationOutputGuardTest, RepetitionAndTailStripping) {
  struct Case {
    QString text;
    bool repeated;
  };
  const Case cases[] = {
      {"ababababa", true},
      {"abababab", false},
      {"hahahahahaha", true},
      {"aaaaaaaa", false},
      {"aaaaaaaaa", true},
      {"one two three four one two three four one two three four", true},  // 12 tokens, 4 distinct
      {"go go go go go go go go", true},
      {"the cat sat on the mat", false},
      {repeated("Hello world! ", 3), true},  // a 13-unit block three times
      {"A perfectly ordinary sentence with varied words.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looksMechanicallyRepeated(c.text), c.repeated) << c.text.toStdString();

  EXPECT_EQ(stripRepeatedTranslationTail("  short text that stays  "), "short text that stays");
  EXPECT_EQ(stripRepeatedTranslationTail("Sentence. " + repeated("block-12chr!", 3) + "\n"), "Sentence. block-12chr!");
}

TEST(TranslationOutputGuardTest, PromptLeakSignalsAndVariants) {
  struct Case {
    const char* text;
    bool leak;
  };
  const Case cases[] = {
      {"Bonjour <|im_end|>", true},
      {"  Translate the following text into French", true},
      {"Hello. Translate the following text into French", false},  // anchored at the text start
      {"Please translate this from English: hi", true},
      {"translate this from memory", false},
      {"Intro\n  English: hello", true},
      {"\xE6\x97\xA5\xE6\x96\x87\xEF\xBC\x9A\xE4\xBD\xA0\xE5\xA5\xBD", true},  // 日文：你好
      {"Englishman: hello", false},
      {"Ordinary output", false},
  };
  for (const Case& c : cases) EXPECT_EQ(containsPromptLeakSignal(QString::fromUtf8(c.text)), c.leak) << c.text;

  EXPECT_EQ(promptVariantForRequest(false, QVariant("v2")), std::nullopt);
  EXPECT_EQ(promptVariantForRequest(true, QVariant("   ")), std::nullopt);
  EXPECT_EQ(promptVariantForRequest(true, QVariant(3)), std::nullopt);
  EXPECT_EQ(promptVariantForRequest(true, QVariant(" v2 ")), QString("v2"));
}

TEST(TranslationOutputGuardTest, CanonicalTargets) {
  struct Case {
    const char* language;
    std::optional<QString> code;
  };
  const Case cases[] = {{"pt-BR", QString("pt")}, {"en_US", QString("en")},     {"zh-TW", QString("zh-Hant")},
                        {"zh-HK", QString("zh-Hans")}, {" English ", QString("en")}, {"xx", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(canonicalTargetLanguage(QString::fromUtf8(c.language)), c.code) << c.language;
  EXPECT_EQ(significantLength(QString::fromUtf8("a \u3000b\U0001F600")), 3);
}

}  // namespace
}  // namespace app
