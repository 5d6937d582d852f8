// Token estimate, workload routing, segment policy and budgets, the planner's cut rules and retries.
#include <gtest/gtest.h>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_planning_test_support.h"
#include "app/core/translation/planning/translation_progressive_state.h"
#include "app/core/translation/planning/translation_segmentation_planner.h"
#include "app/core/translation/planning/translation_segmentation_policy.h"
#include "app/core/translation/planning/translation_source_tokens.h"
#include "app/core/translation/planning/translation_throughput.h"
#include "app/core/translation/planning/translation_workload_routing.h"

namespace app {
namespace {

using testing_support::planningSpec;
using W = TranslationWorkloadClass;
using S = TranslationModelStrategy;

TEST(TranslationSourceTokensTest, EstimatesByScriptAndCountsParagraphs) {
  struct Case {
    QString text;
    qint64 tokens;
  } cases[] = {
      {QString(), 1},
      {QStringLiteral("中文"), 2},
      {QStringLiteral("hello"), 2},
      {QStringLiteral("   \n "), 1},
      {QStringLiteral("  hello  "), 2},                    // trimmed before counting
      {QStringLiteral("你好 world"), 2},                    // 2 CJK against 6 other: by length
      {QStringLiteral("你好世界 ok"), 5},                   // 4 CJK + ceil(3 / 4)
      {QStringLiteral("😀😀😀😀😀"), 2},                    // code points, not code units
      {QStringLiteral("ひらがなカタカナ한국어"), 11},
  };
  for (const Case& c : cases) EXPECT_EQ(estimateTranslationSourceTokens(c.text), c.tokens) << c.text.toStdString();
  EXPECT_EQ(estimateTranslationSourceTokens(QString(500000, QLatin1Char('a'))), 100000);

  EXPECT_EQ(paragraphCountFor(QStringLiteral(" \n ")), 0);
  EXPECT_EQ(paragraphCountFor(QStringLiteral("one\ntwo")), 1);
  EXPECT_EQ(paragraphCountFor(QStringLiteral("one\n\ntwo")), 2);
  EXPECT_EQ(paragraphCountFor(QStringLiteral("one\n \t\n\n two\n\n \n")), 2);
}

TEST(TranslationSourceTokensTest, TheSpanIndexAgreesWithTheEstimateOnEverySpan) {
  const QString text = QStringLiteral("  你好，world 😀\n\n 中文中文 abc  𠀀x ");
  const SourceTokenIndex index(text);
  for (qsizetype a = 0; a <= text.size(); ++a) {
    for (qsizetype b = a; b <= text.size(); ++b) {
      ASSERT_EQ(index.estimate(a, b), estimateTranslationSourceTokens(text.mid(a, b - a))) << a << ".." << b;
    }
  }
}

TEST(TranslationWorkloadTest, ClassifiesByTokensParagraphsAndContextShare) {
  const QString words = QStringLiteral("word ").repeated(100);  // 125 tokens
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("Hello there.")), W::shortText);
  EXPECT_EQ(classifyTranslationWorkload(words), W::regular);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("word ").repeated(300)), W::longText);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("中").repeated(1601)), W::ultraLong);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("Hi.\n\nBye.")), W::longText);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("p\n\n").repeated(21)), W::ultraLong);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("p\n\n").repeated(20)), W::longText);
  EXPECT_EQ(classifyTranslationWorkload(QStringLiteral("Hi."), 21), W::ultraLong);
  // 125 tokens reach floor(209 x 0.6) = 125 but not floor(210 x 0.6) = 126.
  EXPECT_EQ(classifyTranslationWorkload(words, std::nullopt, 209), W::ultraLong);
  EXPECT_EQ(classifyTranslationWorkload(words, std::nullopt, 210), W::regular);
}

TEST(TranslationWorkloadTest, RoutesWithoutChangingTheModel) {
  const TranslationModelRouter router;
  const QString regularText = QStringLiteral("word ").repeated(100);
  const QString ultraLongText = QStringLiteral("中").repeated(2000);
  struct Case {
    const char* name;
    QString modelId;
    QString text;
    W workload;
    S strategy;
    const char* reason;
    std::optional<QString> recommendedModelId;
  } cases[] = {
      {"fast model, regular text", QStringLiteral("translation/core/small100-int8"), regularText, W::regular,
       S::smallSegmented, "model_aware_segmentation", QStringLiteral("translation/hy-mt2-1.8b-q4")},
      {"fast model, short text", QStringLiteral("translation/core/small100-int8"), QStringLiteral("Hi."), W::shortText,
       S::smallDirect, "model_aware_segmentation", std::nullopt},
      {"ultra-long on a small model", QStringLiteral("translation/hy-mt2-1.8b-q4"), ultraLongText, W::ultraLong,
       S::smallSegmented, "selected_model_safe_segmentation", QStringLiteral("translation/hy-mt2-7b-q4")},
      {"ultra-long on a long-text model", QStringLiteral("translation/hy-mt2-7b-q4"), ultraLongText, W::ultraLong,
       S::longContextSegmented, "selected_model_long_context", std::nullopt},
      {"unknown model, short text", QStringLiteral("translation/unknown"), QStringLiteral("Hi."), W::shortText,
       S::smallSegmented, "model_aware_segmentation", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranslationRoutingDecision decision = router.route({c.text, c.modelId, std::nullopt, std::nullopt});
    EXPECT_EQ(decision.modelId, c.modelId);
    EXPECT_EQ(decision.workloadClass, c.workload);
    EXPECT_EQ(decision.modelStrategy, c.strategy);
    EXPECT_EQ(decision.reason, QString::fromLatin1(c.reason));
    EXPECT_EQ(decision.recommendedModelId, c.recommendedModelId);
    EXPECT_EQ(decision.recommendation.has_value(), c.recommendedModelId.has_value());
  }
  EXPECT_EQ(*router.route({regularText, QStringLiteral("translation/core/small100-int8"), {}, {}}).recommendation,
            QStringLiteral("极速版翻译长句可能较慢，正在分段翻译；可切换为常规平衡版"));
  EXPECT_EQ(*router.route({ultraLongText, QStringLiteral("translation/hy-mt2-1.8b-q4"), {}, {}}).recommendation,
            QStringLiteral("当前模型将采用安全分段；建议使用专业长文本模型，但不会自动下载或切换模型"));
  EXPECT_EQ(translationWorkloadClassName(W::ultraLong), QStringLiteral("ultraLong"));
  EXPECT_EQ(translationWorkloadClassName(W::shortText), QStringLiteral("short"));
  EXPECT_EQ(translationModelStrategyName(S::longContextSegmented), QStringLiteral("longContextSegmented"));
}

TEST(TranslationSegmentationPolicyTest, FollowsTheWindowOutputLimitBackendAndRate) {
  struct Case {
    const char* name;
    int context;
    int maxNew;
    TranslationPromptFamily family;
    InferencePlanBackend backend;
    std::optional<double> rate;
    const char* source;
    const char* target;
    TranslationSegmentationPolicy expected;  // target, soft, hard, min, direct
  } cases[] = {
      {"Chinese to English on vulkan", 8192, 256, TranslationPromptFamily::hyMt2, InferencePlanBackend::vulkan,
       std::nullopt, "zh-Hans", "en", {75, 91, 108, 16, 91}},
      {"the same on cpu at 20/s", 8192, 256, TranslationPromptFamily::hyMt2, InferencePlanBackend::cpu, 20.0,
       "zh-Hans", "en", {61, 84, 108, 16, 84}},
      {"small window on cpu, other pair", 1024, 256, TranslationPromptFamily::hyMt2, InferencePlanBackend::cpu,
       std::nullopt, "fr", "de", {111, 152, 194, 19, 152}},
      // 1024 - 160 - 32 - 160 = 672, / 2.12 = 316; 217 / 1.12 = 194; a slow rate shrinks the fill and the cap.
      {"slow rate", 1024, 256, TranslationPromptFamily::translateGemma, InferencePlanBackend::vulkan, 5.0, "fr", "de",
       {35, 114, 194, 16, 114}},
      // The window bounds the segment: (256 - 64 - 32 - 160) is clamped to 32, / 3 = 10, clamped to 32.
      {"tiny window", 256, 256, TranslationPromptFamily::hyMt2, InferencePlanBackend::vulkan, std::nullopt, "中文",
       "英语", {24, 28, 32, 16, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranslationSegmentationPolicy policy = TranslationSegmentationPolicy::forRequest(
        planningSpec(c.context, c.maxNew, c.family), c.backend, c.rate, QString::fromUtf8(c.source),
        QString::fromUtf8(c.target));
    EXPECT_EQ(policy.hardMaxTokens, c.expected.hardMaxTokens);
    EXPECT_EQ(policy.targetTokens, c.expected.targetTokens);
    EXPECT_EQ(policy.softMaxTokens, c.expected.softMaxTokens);
    EXPECT_EQ(policy.minTokens, c.expected.minTokens);
    EXPECT_EQ(policy.directMaxTokens, policy.softMaxTokens);
  }
}

TEST(TranslationThroughputTest, RatiosBudgetsAndDeadlines) {
  EXPECT_EQ(translationExpansionRatio(QStringLiteral("zh-Hans"), QStringLiteral("en")), 2.0);
  EXPECT_EQ(translationExpansionRatio(QStringLiteral("简体中文"), QStringLiteral("英语")), 2.0);
  EXPECT_EQ(translationExpansionRatio(QStringLiteral(" EN-us "), QStringLiteral("Chinese")), 0.9);
  EXPECT_EQ(translationExpansionRatio(QStringLiteral("English"), QStringLiteral("zh-Hant")), 0.9);
  EXPECT_EQ(translationExpansionRatio(QStringLiteral("自动"), QStringLiteral("en")), 1.12);
  EXPECT_EQ(translationExpansionRatio(QStringLiteral("zh-Hans"), QStringLiteral("自动检测")), 1.12);

  EXPECT_EQ(translationSegmentBudgetMs(0, 5.0, 100, 1.12), 38840);
  EXPECT_EQ(translationSegmentBudgetMs(0, 30.0, 100, 1.12), 10000);
  EXPECT_EQ(translationSegmentBudgetMs(0, std::nullopt, 0, 1.12), 10000);
  EXPECT_EQ(translationSegmentBudgetMs(50, 5.0, 100, 1.12), 19000);   // the output limit caps the output
  EXPECT_EQ(translationSegmentBudgetMs(0, 0.0, 1000, 0.0), 62735);    // rate 30, ratio 1.12: 1120 tokens
  EXPECT_EQ(translationSegmentBudgetMs(0, 5.0, 100, 2.0), 67000);

  common::ManualClock clock;
  const qint64 now = clock.wallMillis();
  const auto deadline = [&](std::optional<qint64> overall) {
    return translationSegmentDeadlineAtMs(10, {1.12, 0, std::nullopt, overall}, clock);
  };
  EXPECT_EQ(deadline(now + 60000), now + 60000);
  EXPECT_EQ(deadline(now + 5000), now + 10000);
  EXPECT_EQ(deadline(now - 1000), now + 10000);
  EXPECT_EQ(deadline(std::nullopt), now + 10000);
}

TEST(TranslationThroughputTest, RemembersTheLatestPlausibleRatePerModel) {
  TranslationThroughputMemory memory;
  const QString id = QStringLiteral("translation/hy-mt2-1.8b-q4");
  memory.record(InferencePlanBackend::cpu, id, 0);
  memory.record(InferencePlanBackend::cpu, id, 20000);
  memory.record(InferencePlanBackend::cpu, QStringLiteral("  "), 12);
  EXPECT_FALSE(memory.lookup(id));
  EXPECT_FALSE(memory.lookup(QStringLiteral("  ")));
  memory.record(InferencePlanBackend::cpu, id, 12.5);
  memory.record(InferencePlanBackend::vulkan, id, 48);
  EXPECT_EQ(memory.lookup(id), (TranslationThroughputSample{InferencePlanBackend::vulkan, 48}));

  EXPECT_EQ(translationInitialCpuTokensPerSecond(QStringLiteral("translation/translategemma-12b-q4-k-m")), 5);
  EXPECT_EQ(translationInitialCpuTokensPerSecond(QStringLiteral("translation/hy-mt2-7b-q4")), 8);
  EXPECT_EQ(translationInitialCpuTokensPerSecond(QStringLiteral("translation/translategemma-4b-q4-k-m")), 12);
  EXPECT_EQ(translationInitialCpuTokensPerSecond(QStringLiteral("translation/hy-mt2-1.8b-q4")), 20);
  EXPECT_EQ(translationInitialCpuTokensPerSecond(QStringLiteral("translation/core/small100-int8")), 30);
}

// Plans with the smallest policy: target 24, soft 28, hard 32, minimum 16 tokens.
class TranslationPlannerTest : public ::testing::Test {
 protected:
  TranslationSegmentationPlan planOf(const QString& text, S strategy = S::smallSegmented,
                                     std::vector<TranslationOcrBlock> blocks = {}) const {
    TranslationSegmentationPlanner::Params params;
    params.backend = InferencePlanBackend::vulkan;
    params.ocrBlocks = std::move(blocks);
    params.strategy = strategy;
    params.requestId = QStringLiteral("req");
    params.sourceLanguage = QStringLiteral("zh-Hans");
    params.targetLanguage = QStringLiteral("en");
    params.sourceText = text;
    params.sourceTokenCount = estimateTranslationSourceTokens(text);
    params.workloadClass = W::longText;
    return TranslationSegmentationPlanner().plan(spec_, params);
  }

  static QStringList textsOf(const TranslationSegmentationPlan& plan) {
    QStringList texts;
    for (const TranslationSegment& segment : plan.segments) texts << segment.text;
    return texts;
  }

  const TranslationModelSpec spec_ = planningSpec(256, 256);
};

TEST_F(TranslationPlannerTest, EmptyShortAndFittingTexts) {
  const TranslationSegmentationPlan empty = planOf(QString());
  EXPECT_EQ(empty.segmentCount, 0);
  EXPECT_EQ(empty.sourceTokenCount, 0);
  EXPECT_EQ(empty.workloadClass, W::longText);

  const QString pair = QStringLiteral("First paragraph.\n\nSecond one.");
  const TranslationSegmentationPlan fitting = planOf(pair);
  ASSERT_EQ(fitting.segmentCount, 1);
  const TranslationSegment& only = fitting.segments.front();
  EXPECT_EQ(only.id, QStringLiteral("req:segment-0"));
  EXPECT_EQ(only.text, pair);
  EXPECT_EQ(only.end, pair.size());
  EXPECT_EQ(only.sourceTokens, estimateTranslationSourceTokens(pair));

  // Direct: one segment up to directMaxTokens (28), even without boundaries.
  const QString direct = QStringLiteral("中").repeated(28);
  EXPECT_EQ(planOf(direct, S::smallDirect).segmentCount, 1);
  EXPECT_EQ(planOf(QStringLiteral("中").repeated(40), S::smallDirect).segmentCount, 2);
}

TEST_F(TranslationPlannerTest, CutsAtTheStrongestBoundaryNearTheTarget) {
  const QString ten = QStringLiteral("中").repeated(10);
  const QString twenty = QStringLiteral("中").repeated(20);
  // A sentence end beats a nearer clause mark; a line break beats a clause mark.
  EXPECT_EQ(textsOf(planOf(ten + QStringLiteral("，") + twenty + QStringLiteral("。") + ten)),
            (QStringList{ten + QStringLiteral("，") + twenty + QStringLiteral("。"), ten}));
  // The line break (26 tokens) beats a clause mark right at the target (24 tokens).
  const QString lineFirst = QStringLiteral("中").repeated(23) + QStringLiteral("，中中\n");
  EXPECT_EQ(textsOf(planOf(lineFirst + QStringLiteral("中").repeated(30))).front(), lineFirst);
  // Two sentence ends at equal distance from the target (24): 22 and 26 tokens; the later one wins.
  const QString cut = QStringLiteral("中").repeated(21) + QStringLiteral("。") + QStringLiteral("中").repeated(4) +
                      QStringLiteral("。") + twenty;
  EXPECT_EQ(planOf(cut).segments.front().end, 27);
}

TEST_F(TranslationPlannerTest, NeverCutsInsideQuotesBracketsLinksPlaceholdersOrNumbers) {
  const QString lead = QStringLiteral("中").repeated(14);
  const QString tail = QStringLiteral("中").repeated(30);
  struct Case {
    const char* name;
    QString guarded;
  } cases[] = {
      {"quotes", QStringLiteral("“中中。中中。中中”")},
      {"ascii quotes", QStringLiteral("\"中中。中中。中中\"")},
      {"brackets", QStringLiteral("（中中。中中。中中）")},
      {"nested brackets", QStringLiteral("(中[中。中]中。中)")},
      {"link", QStringLiteral("https://a.example/x.y;z!q?r=1")},
      {"placeholder", QStringLiteral("{中中。中中。}")},
      {"number", QStringLiteral("1,000,000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = lead + c.guarded + QStringLiteral("。") + tail;
    const qsizetype guardedStart = lead.size();
    const qsizetype guardedEnd = guardedStart + c.guarded.size();
    const TranslationSegmentationPlan plan = planOf(text);
    ASSERT_GE(plan.segmentCount, 2);
    for (const TranslationSegment& segment : plan.segments) {
      EXPECT_FALSE(segment.end > guardedStart && segment.end < guardedEnd) << segment.end;
    }
  }
}

TEST_F(TranslationPlannerTest, WithoutBoundariesCutsByTokensAfterWhiteSpaceAndKeepsPairs) {
  // 60 words of 7 letters: cuts fall just after a space.
  const TranslationSegmentationPlan words = planOf(QStringLiteral("abcdefg ").repeated(60));
  ASSERT_GE(words.segmentCount, 2);
  for (int i = 0; i + 1 < words.segmentCount; ++i) EXPECT_TRUE(words.segments[size_t(i)].text.endsWith(' '));
  // Astral CJK-free letters with no white space: every cut lands between pairs.
  const QString astral = QStringLiteral("𝒜").repeated(400);
  const TranslationSegmentationPlan pairs = planOf(astral);
  ASSERT_GE(pairs.segmentCount, 2);
  for (const TranslationSegment& segment : pairs.segments) {
    EXPECT_EQ(segment.start % 2, 0);
    EXPECT_FALSE(segment.text.front().isLowSurrogate());
    EXPECT_FALSE(segment.text.back().isHighSurrogate());
  }
}

TEST_F(TranslationPlannerTest, ShortSpansJoinTheirPreviousElseTheirNextSpan) {
  const QString thirty = QStringLiteral("中").repeated(29) + QStringLiteral("。");
  const QString three = QStringLiteral("中中。");
  // A short last span joins the previous one when the join fits 32 tokens.
  EXPECT_EQ(textsOf(planOf(QStringLiteral("中").repeated(20) + QStringLiteral("。") + QStringLiteral("中").repeated(9) +
                           QStringLiteral("。") + thirty)),
            (QStringList{QStringLiteral("中").repeated(20) + QStringLiteral("。") + QStringLiteral("中").repeated(9) +
                             QStringLiteral("。"),
                         thirty}));
  // A span too short for a join in either direction stays: 31 + 3 tokens exceed 32.
  const QString side = QStringLiteral("中").repeated(30) + QStringLiteral("。");
  EXPECT_EQ(textsOf(planOf(side + three + side)), (QStringList{side, three, side}));
}

TEST_F(TranslationPlannerTest, SegmentsCarryTheParagraphsOfOverlappingBlocks) {
  const QString text = QStringLiteral("中").repeated(29) + QStringLiteral("。") + QStringLiteral("中").repeated(29) +
                       QStringLiteral("。");
  const TranslationSegmentationPlan plan = planOf(text, S::smallSegmented, {{0, 10, 0}, {10, 31, 1}, {31, 60, 1}, {45, 50, 3}});
  ASSERT_EQ(plan.segmentCount, 2);
  EXPECT_EQ(plan.segments[0].ocrParagraphIndexes, (std::vector<int>{0, 1}));
  EXPECT_EQ(plan.segments[1].ocrParagraphIndexes, (std::vector<int>{1, 3}));
  EXPECT_EQ(plan.segments[1].id, QStringLiteral("req:segment-1"));
  EXPECT_EQ(plan.segments[1].index, 1);
  // Blocks out of order, one spanning the others, are found as well.
  const TranslationSegmentationPlan nested = planOf(text, S::smallSegmented, {{45, 50, 3}, {0, 60, 7}, {10, 31, 1}});
  ASSERT_EQ(nested.segmentCount, 2);
  EXPECT_EQ(nested.segments[0].ocrParagraphIndexes, (std::vector<int>{1, 7}));
  EXPECT_EQ(nested.segments[1].ocrParagraphIndexes, (std::vector<int>{1, 3, 7}));
}

TEST(TranslationRetrySplitTest, SplitsNearTheMiddleAfterAMark) {
  TranslationSegment segment{QStringLiteral("req:segment-2"), QStringLiteral("今天天气很好，我们去公园吧。"), 2, 100,
                             114, 14, {4}};
  const std::vector<TranslationSegment> parts = splitTranslationSegmentForRetry(segment);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].text, QStringLiteral("今天天气很好，"));
  EXPECT_EQ(parts[1].text, QStringLiteral("我们去公园吧。"));
  EXPECT_EQ(parts[0].id, QStringLiteral("req:segment-2:retry-0"));
  EXPECT_EQ(parts[1].id, QStringLiteral("req:segment-2:retry-1"));
  EXPECT_EQ(parts[1].index, 1);
  EXPECT_EQ(parts[1].start, 107);
  EXPECT_EQ(parts[1].end, 114);
  EXPECT_EQ(parts[1].sourceTokens, 7);
  EXPECT_EQ(parts[1].ocrParagraphIndexes, std::vector<int>{4});

  const auto split = [](const QString& text) {
    QStringList texts;
    for (const TranslationSegment& part : splitTranslationSegmentForRetry({QStringLiteral("s"), text, 0, 0, text.size(), 1, {}}))
      texts << part.text;
    return texts;
  };
  EXPECT_EQ(split(QStringLiteral(" \n ")), QStringList{QStringLiteral(" \n ")});
  EXPECT_EQ(split(QStringLiteral("x")), (QStringList{QString(), QStringLiteral("x")}));
  EXPECT_EQ(split(QStringLiteral("abcdef")), (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
  // The middle of one astral character is not a cut.
  EXPECT_EQ(split(QStringLiteral("😀")), (QStringList{QString(), QStringLiteral("😀")}));
  EXPECT_EQ(split(QStringLiteral("😀😀😀")), (QStringList{QStringLiteral("😀"), QStringLiteral("😀😀")}));
}

TEST(TranslationProgressiveStateTest, CopyWithKeepsWhatIsNotGiven) {
  const TranslationProgressiveState idle = TranslationProgressiveState::idle();
  EXPECT_EQ(idle.overallStatus, TranslationProgressStatus::idle);
  EXPECT_EQ(idle.segmentCount, 0);
  EXPECT_FALSE(idle.plan);

  TranslationProgressiveState state = idle;
  state.requestId = QStringLiteral("r");
  state.segmentCount = 3;
  state.recommendation = QStringLiteral("hint");
  state.displayedText = QStringLiteral("old");
  TranslationProgressiveState::Changes changes;
  changes.overallStatus = TranslationProgressStatus::failed;
  changes.failureSegmentId = QStringLiteral("r:segment-1");
  changes.currentSegmentIndex = 1;
  const TranslationProgressiveState next = state.copyWith(changes);
  EXPECT_EQ(next.overallStatus, TranslationProgressStatus::failed);
  EXPECT_EQ(next.failureSegmentId, QStringLiteral("r:segment-1"));
  EXPECT_EQ(next.currentSegmentIndex, 1);
  EXPECT_EQ(next.displayedText, QStringLiteral("old"));
  EXPECT_EQ(next.requestId, QStringLiteral("r"));
  EXPECT_EQ(next.segmentCount, 3);
  EXPECT_EQ(next.recommendation, QStringLiteral("hint"));
  EXPECT_EQ(translationProgressStatusName(TranslationProgressStatus::translating), QStringLiteral("translating"));
}

}  // namespace
}  // namespace app
