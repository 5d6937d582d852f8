// Script detection and the layered identifier (the classifier layer is a stand-in here).
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "app/core/translation/text/layered_language_identifier.h"
#include "app/core/translation/text/script_detection.h"
#include "app/core/translation/text/translation_reply_messages.h"

namespace app {
namespace {

using common::Json;
using Method = LanguageDetectionMethod;

// Answers one fixed verdict, or throws, and remembers the text it was given.
class FixedClassifier : public CompactLanguageClassifier {
 public:
  FixedClassifier(std::optional<QString> code, double confidence, bool fails = false)
      : verdict_{std::move(code), confidence}, fails_(fails) {}
  CompactClassification classifySync(const QString& text) const override {
    seen = text;
    if (fails_) throw std::runtime_error("classifier broke");
    return verdict_;
  }
  mutable QString seen;

 private:
  CompactClassification verdict_;
  bool fails_;
};

QString times(const char* piece, int count) { return QString::fromUtf8(piece).repeated(count); }

TEST(LanguageIdentificationTest, ScriptSharesDecideSingleLanguageScripts) {
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> language;
  };
  const Case cases[] = {
      {"empty", "   ", std::nullopt},
      {"one letter", "a", std::nullopt},
      {"only tokens", "https://a.example/x mail@b.org /usr/local/bin 12,345 $", std::nullopt},
      {"hindi 60%", times("\u0915", 6) + "abcd", QString("hi")},
      {"hindi 59%", times("\u0915", 59) + QString(41, 'a'), std::nullopt},
      {"bengali", times("\u0995", 5), QString("bn")},
      {"russian", QString::fromUtf8("Привет, как дела"), QString("ru")},
      {"arabic", QString::fromUtf8("مرحبا بالعالم"), QString("ar")},
      {"urdu letter anywhere", QString::fromUtf8("مرحبا بالعالم \u06D2"), QString("ur")},
      {"han 80% no kana", times("中", 8) + "ab", QString("zh-Hans")},
      {"han below 80%", times("中", 7) + "abc", std::nullopt},
      {"one kana blocks han", times("中", 20) + QString::fromUtf8("の"), std::nullopt},
      {"traditional evidence", QString::fromUtf8("這個國家的電腦"), QString("zh-Hant")},
      {"evidence tie", QString::fromUtf8("這个中文"), QString("zh-Hans")},
      {"hangul never", QString::fromUtf8("안녕하세요 여러분"), std::nullopt},
      {"code symbols dropped", QString::fromUtf8("x = foo(bar); 你好世界"), QString("zh-Hans")},
  };
  for (const Case& c : cases) {
    const LanguageDetectionResult result = detectByScript(c.text);
    EXPECT_EQ(result.language, c.language) << c.name;
    EXPECT_EQ(result.reliable, c.language.has_value()) << c.name;
    EXPECT_EQ(result.method, Method::unicodeScript) << c.name;
  }
  EXPECT_EQ(detectByScript(times("中", 8) + "ab").confidence, 0.98);
  EXPECT_EQ(stripNonLinguisticTokens("see www.x.org now"), "see   now");
  EXPECT_EQ(stripNonLinguisticTokens("let a_b = 1; plain words"), "let plain words");
}

TEST(LanguageIdentificationTest, ClassifierLayerNeedsConfidenceAndLetters) {
  const QString english = "The quick brown fox jumps over";  // 25 Latin letters
  const QString shortEnglish = "The quick brown fox";        // 16
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> code;
    double confidence;
    bool fails;
    std::optional<QString> language;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"english", english, QString("en"), 0.95, false, QString("en")},
      {"too few letters", shortEnglish, QString("en"), 0.99, false, std::nullopt},
      {"low confidence", english, QString("en"), 0.79, false, std::nullopt},
      {"nan confidence", english, QString("en"), nan, false, std::nullopt},
      {"not a product language", english, QString("it"), 0.99, false, std::nullopt},
      {"no code", english, std::nullopt, 0.99, false, std::nullopt},
      {"classifier throws", english, QString("en"), 0.99, true, std::nullopt},
      {"empty", "  ", QString("en"), 0.99, false, std::nullopt},
      // A Chinese text with many Latin identifiers is left to the classifier's Latin letters.
      {"mixed", QString::fromUtf8("请检查 Parameters configuration settings 的值"), QString("en"), 0.9, false,
       QString("en")},
  };
  for (const Case& c : cases) {
    const LayeredLanguageIdentifier identifier(std::make_shared<FixedClassifier>(c.code, c.confidence, c.fails));
    const LanguageDetectionResult result = identifier.detectSync(c.text);
    EXPECT_EQ(result.language, c.language) << c.name;
    EXPECT_EQ(result.reliable, c.language.has_value()) << c.name;
    EXPECT_EQ(result.method, Method::compactClassifier) << c.name;
  }
  const LayeredLanguageIdentifier byScript(std::make_shared<FixedClassifier>(QString("en"), 0.99));
  EXPECT_EQ(byScript.detectSync(QString::fromUtf8("Привет, как дела")).method, Method::unicodeScript);

  const auto unreliable = LanguageDetectionResult::unreliable(Method::compactClassifier);
  EXPECT_EQ(encodeLanguageDetection(unreliable), (Json{{"language", nullptr}, {"confidence", 0.0}, {"method", "compactClassifier"},
                                       {"reliable", false}}));
  EXPECT_EQ(unreliable.toString(),
            "LanguageDetectionResult(language: undetermined, confidence: 0.0, method: compactClassifier, reliable: false)");
  EXPECT_EQ((LanguageDetectionResult{true, QString("hi"), 0.99, Method::unicodeScript}).toString(),
            "LanguageDetectionResult(language: hi, confidence: 0.99, method: unicodeScript, reliable: true)");
}

}  // namespace
}  // namespace app
