// Planner properties over random texts and a 100 KB mixed article: exact coverage, whole code
// points, segment bounds, and no cut inside quotes, brackets, links, placeholders or numbers.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <random>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_planning_test_support.h"
#include "app/core/translation/planning/translation_segmentation_planner.h"
#include "app/core/translation/planning/translation_segmentation_policy.h"
#include "app/core/translation/planning/translation_source_tokens.h"
#include "common/js_regex.h"

namespace app {
namespace {

struct Range {
  qsizetype start;
  qsizetype end;
};

struct GeneratedText {
  QString text;
  std::vector<Range> guarded;  // no cut may fall strictly inside
};

struct PlanningSetup {
  TranslationModelSpec spec;
  InferencePlanBackend backend;
  std::optional<double> rate;
  QString source;
  QString target;
};

std::vector<PlanningSetup> planningSetups() {
  using testing_support::planningSpec;
  return {
      {planningSpec(256, 256), InferencePlanBackend::vulkan, std::nullopt, "zh-Hans", "en"},          // hard 32
      {planningSpec(1024, 256), InferencePlanBackend::cpu, std::nullopt, "fr", "de"},                 // hard 194
      {planningSpec(8192, 256), InferencePlanBackend::cpu, 20.0, "zh-Hans", "en"},                    // hard 108
      {*TranslationModelCatalog::specForModelId("translation/hy-mt2-1.8b-q4"), InferencePlanBackend::vulkan,
       std::nullopt, "en", "zh-Hans"},
  };
}

TranslationSegmentationPlan planWith(const PlanningSetup& setup, const QString& text, TranslationModelStrategy strategy) {
  TranslationSegmentationPlanner::Params params;
  params.backend = setup.backend;
  params.tokensPerSecond = setup.rate;
  params.strategy = strategy;
  params.requestId = QStringLiteral("p");
  params.sourceLanguage = setup.source;
  params.targetLanguage = setup.target;
  params.sourceText = text;
  params.sourceTokenCount = estimateTranslationSourceTokens(text);
  return TranslationSegmentationPlanner().plan(setup.spec, params);
}

bool hasLoneSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit)) {
      if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode())) return true;
      ++i;
    } else if (QChar::isLowSurrogate(unit)) {
      return true;
    }
  }
  return false;
}

// Checks what every plan must keep.
void checkPlan(const TranslationSegmentationPlan& plan, const QString& text, const TranslationSegmentationPolicy& policy,
              const std::vector<Range>& guarded, bool inputHasLoneSurrogate) {
  EXPECT_EQ(plan.segmentCount, int(plan.segments.size()));
  if (text.isEmpty()) {
    EXPECT_TRUE(plan.segments.empty());
    return;
  }
  qsizetype cursor = 0;
  for (size_t i = 0; i < plan.segments.size(); ++i) {
    const TranslationSegment& segment = plan.segments[i];
    EXPECT_EQ(segment.index, int(i));
    EXPECT_EQ(segment.start, cursor);
    EXPECT_GT(segment.end, segment.start);
    EXPECT_EQ(segment.text, text.mid(segment.start, segment.end - segment.start));
    EXPECT_EQ(segment.sourceTokens, estimateTranslationSourceTokens(segment.text));
    if (plan.segments.size() > 1) EXPECT_LE(segment.sourceTokens, policy.hardMaxTokens) << "segment " << i;
    if (!inputHasLoneSurrogate) EXPECT_FALSE(hasLoneSurrogate(segment.text)) << "segment " << i;
    cursor = segment.end;
    for (const Range& range : guarded) {
      EXPECT_FALSE(segment.end > range.start && segment.end < range.end)
          << "cut " << segment.end << " inside " << text.mid(range.start, range.end - range.start).toStdString()
          << " of segment «" << segment.text.toStdString() << "» before «" << text.mid(segment.end, 80).toStdString()
          << "»";
    }
  }
  EXPECT_EQ(cursor, text.size());
}

// Short chunks of guarded and plain items, each chunk closed by a boundary, so a boundary is always
// within reach and the planner never has to fall back to a token cut. A link runs to the next white
// space, so link items end with one.
class TextGenerator {
 public:
  explicit TextGenerator(unsigned seed) : random_(seed) {}

  GeneratedText structured() {
    GeneratedText out;
    const int chunks = pick(0, 40);
    for (int c = 0; c < chunks; ++c) {
      const int items = pick(1, 3);
      for (int i = 0; i < items; ++i) {
        if (i > 0) out.text += oneOf(kSeparators);
        appendItem(out);
      }
      out.text += oneOf(kEnds);
    }
    return out;
  }

  // Anything: unbalanced quotes and brackets, long runs without boundaries, lone surrogates.
  QString hostile() {
    static const QString pool = QStringLiteral("a中 \n。,，“”\"（)([{<>}]1😀𠀀?\t…");
    QString text;
    const int length = pick(0, 3000);
    const bool longRuns = pick(0, 1) == 1;
    while (text.size() < length) {
      if (longRuns && pick(0, 9) == 0) text += QString(pick(1, 400), pick(0, 1) ? QChar(u'中') : QChar(u'x'));
      else if (pick(0, 60) == 0) text += QChar(char16_t(pick(0xD800, 0xDFFF)));
      else text += pool.mid(pick(0, int(pool.size()) - 1), 1);
    }
    return text;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  template <size_t N>
  QString oneOf(const char* const (&options)[N]) {
    return QString::fromUtf8(options[size_t(pick(0, int(N) - 1))]);
  }

  void appendItem(GeneratedText& out) {
    const qsizetype start = out.text.size();
    switch (pick(0, 7)) {
      case 0: out.text += oneOf(kGuarded); break;
      case 1: out.text += oneOf(kGuarded); break;
      case 2: out.text += oneOf(kNumbers); break;
      case 3: out.text += oneOf(kAstral); return;
      case 4: {
        static const QString cjk = QStringLiteral("中文翻译模型测试句子段落かなカナ한국");
        for (int i = pick(1, 6); i > 0; --i) out.text += cjk[pick(0, int(cjk.size()) - 1)];
        return;
      }
      default:
        for (int i = pick(1, 10); i > 0; --i) out.text += QChar(char16_t(u'a' + pick(0, 25)));
        return;
    }
    out.guarded.push_back({start, out.text.size()});
  }

  static constexpr const char* kGuarded[] = {
      "https://ex.com/p?a=1;b!c ", "http://a.b/c。d\n", "{count}", "{名字。x}", "“中文。中文！”", "‘a;b’", "\"x?y!\"",
      "（中。文）", "(a;b!c)", "[x!y]", "<p?q>", "(“中。”)", "[a(b;c)d]"};
  static constexpr const char* kNumbers[] = {"1,000", "12,345,678", "3,5"};
  static constexpr const char* kAstral[] = {"😀", "𠀀𠀀", "𝒜𝒜𝒜", "🎉"};
  static constexpr const char* kSeparators[] = {"", " ", "，", "、", ":", ", ", "  "};
  static constexpr const char* kEnds[] = {"。", "！", "？", "；", "!", "?", ";", "…", "\n", "\n\n", "。 ", "! ", "?\n\n  "};

  std::mt19937 random_;
};

TEST(TranslationPlannerPropertyTest, TenThousandRandomTextsAreCoveredExactlyAndCutSafely) {
  const std::vector<PlanningSetup> setups = planningSetups();
  TextGenerator generator(20261216);
  for (int round = 0; round < 10000; ++round) {
    const PlanningSetup& setup = setups[size_t(round) % setups.size()];
    const auto strategy = round % 7 == 0 ? TranslationModelStrategy::smallDirect : TranslationModelStrategy::smallSegmented;
    const TranslationSegmentationPolicy policy = TranslationSegmentationPolicy::forRequest(
        setup.spec, setup.backend, setup.rate, setup.source, setup.target);
    if (round % 10 == 9) {
      const QString text = generator.hostile();
      checkPlan(planWith(setup, text, strategy), text, policy, {}, hasLoneSurrogate(text));
    } else {
      const GeneratedText generated = generator.structured();
      checkPlan(planWith(setup, generated.text, strategy), generated.text, policy, generated.guarded, false);
    }
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

// The mixed article's paragraphs in a seeded random order until the text holds 100 KB.
QString hundredKilobyteArticle() {
  QFile file(QStringLiteral(TRANSLATION_PLANNING_FIXTURES "/mixed_article.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QStringList paragraphs = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
  std::mt19937 random(37);
  QString text;
  while (text.toUtf8().size() < 100 * 1024) {
    text += paragraphs[std::uniform_int_distribution<qsizetype>(0, paragraphs.size() - 1)(random)];
    text += QStringLiteral("\n\n");
  }
  return text;
}

std::vector<Range> guardedRangesOf(const QString& text) {
  static const QRegularExpression guarded = common::jsRegex(QStringLiteral(
      "https?://\\S+|\\{[^{}\\n]+\\}|“[^”]*”|\"[^\"]*\"|（[^）]*）|\\([^)]*\\)|\\[[^\\]]*\\]|\\d,\\d"));
  std::vector<Range> ranges;
  for (auto it = guarded.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    ranges.push_back({match.capturedStart(), match.capturedEnd()});
  }
  return ranges;
}

TEST(TranslationPlannerPropertyTest, AHundredKilobyteArticlePlansSafelyUnderEveryPolicy) {
  const QString text = hundredKilobyteArticle();
  ASSERT_GE(text.toUtf8().size(), 100 * 1024);
  const std::vector<Range> guarded = guardedRangesOf(text);
  ASSERT_GT(guarded.size(), 500u);
  for (const PlanningSetup& setup : planningSetups()) {
    const TranslationSegmentationPolicy policy = TranslationSegmentationPolicy::forRequest(
        setup.spec, setup.backend, setup.rate, setup.source, setup.target);
    SCOPED_TRACE(policy.hardMaxTokens);
    const TranslationSegmentationPlan plan = planWith(setup, text, TranslationModelStrategy::smallSegmented);
    EXPECT_GT(plan.segmentCount, 50);
    checkPlan(plan, text, policy, guarded, false);
  }
}

}  // namespace
}  // namespace app
