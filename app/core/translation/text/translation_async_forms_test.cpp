// The asynchronous forms complete with what the synchronous ones give, for short texts on the
// caller's thread and for long ones from the pool; directions and detections hash as they compare.
#include <gtest/gtest.h>

#include <QSet>

#include <unordered_set>

#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/translation_directions.h"
#include "app/core/translation/text/translation_off_thread.h"
#include "app/core/translation/text/translation_output_guard.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

QString longGerman() {
  return QStringLiteral("Die Katze sitzt auf der Matte und schaut aus dem Fenster, weil draußen die Vögel singen. ")
      .repeated(120);
}

TEST(TranslationAsyncFormsTest, GuardEvaluateMatchesEvaluateSync) {
  const StructuralTranslationOutputGuard guard;
  const QString source = QStringLiteral("Visit https://example.com/docs for 3 examples. ").repeated(200);
  ASSERT_TRUE(isHeavyTextWork(source.size()));
  struct Case {
    QString source;
    QString output;
    bool tokenLimit;
  } cases[] = {
      {QStringLiteral("Hello, 3 cats."), QStringLiteral("你好，3 只猫。"), false},
      {source, QStringLiteral("访问 https://example.com/docs 查看 3 个示例。").repeated(200), false},
      {source, QStringLiteral("访问页面查看示例。").repeated(200), false},
      {source, QStringLiteral("访问 https://example.com/docs 查看 3 个示例。").repeated(200), true},
  };
  for (const Case& c : cases) {
    const TranslationGuardResult sync = guard.evaluateSync(c.tokenLimit, c.source, QStringLiteral("zh-Hans"), c.output);
    const TranslationGuardResult async =
        common::waitForTask(guard.evaluate(c.tokenLimit, c.source, QStringLiteral("zh-Hans"), c.output));
    EXPECT_EQ(async.reason, sync.reason);
    EXPECT_EQ(async.missingCriticalTokens, sync.missingCriticalTokens);
    EXPECT_EQ(async.changedNumericTokens, sync.changedNumericTokens);
    EXPECT_EQ(async.numericWarnings, sync.numericWarnings);
  }
}

TEST(TranslationAsyncFormsTest, ClassifyAndDetectMatchTheirSynchronousForms) {
  const auto classifier = std::make_shared<const CompactLatinLanguageClassifier>();
  const QString german = longGerman();
  ASSERT_TRUE(isHeavyTextWork(german.size()));
  for (const QString& text : {QStringLiteral("The files are really ready for you now."), german}) {
    const CompactClassification sync = classifier->classifySync(text);
    const CompactClassification async = common::waitForTask(classifier->classify(text));
    EXPECT_EQ(async.code, sync.code);
    EXPECT_EQ(async.confidence, sync.confidence);
  }
  EXPECT_EQ(common::waitForTask(classifier->classify(german)).code, QStringLiteral("de"));

  std::optional<LanguageDetectionResult> detected;
  {
    // The identifier may go away while its long detection runs.
    auto identifier = std::make_unique<LayeredLanguageIdentifier>(classifier);
    auto task = identifier->detect(german);
    identifier.reset();
    detected = common::waitForTask(std::move(task));
  }
  EXPECT_EQ(*detected, LayeredLanguageIdentifier(classifier).detectSync(german));
  EXPECT_EQ(detected->language, QStringLiteral("de"));
  EXPECT_EQ(common::waitForTask(LayeredLanguageIdentifier(classifier).detect(QStringLiteral("中文文本"))),
            LayeredLanguageIdentifier(classifier).detectSync(QStringLiteral("中文文本")));
}

TEST(TranslationAsyncFormsTest, DirectionsAndDetectionsHashAsTheyCompare) {
  const TranslationDirection direction{QStringLiteral("zh-Hans"), QStringLiteral("en")};
  EXPECT_EQ(qHash(direction, 7), qHash(TranslationDirection{QStringLiteral("zh-Hans"), QStringLiteral("en")}, 7));
  QSet<TranslationDirection> directions;
  for (const TranslationDirection& d : TranslationDirections::all()) directions.insert(d);
  EXPECT_EQ(directions.size(), 22);
  EXPECT_TRUE(directions.contains(direction));
  EXPECT_FALSE(directions.contains({QStringLiteral("en"), QStringLiteral("ja")}));

  using Method = LanguageDetectionMethod;
  const LanguageDetectionResult german{true, QStringLiteral("de"), 0.95, Method::compactClassifier};
  const LanguageDetectionResult zero{false, std::nullopt, 0.0, Method::unicodeScript};
  const LanguageDetectionResult negativeZero{false, std::nullopt, -0.0, Method::unicodeScript};
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(qHash(zero), qHash(negativeZero));
  std::unordered_set<LanguageDetectionResult> results{german, zero, negativeZero,
                                                      {true, QStringLiteral("de"), 0.95, Method::unicodeScript}};
  EXPECT_EQ(results.size(), 3u);
  EXPECT_TRUE(results.contains({true, QStringLiteral("de"), 0.95, Method::compactClassifier}));
}

}  // namespace
}  // namespace app
