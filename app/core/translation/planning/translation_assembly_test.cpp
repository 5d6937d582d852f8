// Rolling context, in-order assembly, the plan check and the final quality gate.
#include <gtest/gtest.h>

#include "app/core/translation/planning/translation_assembler.h"
#include "app/core/translation/planning/translation_assembly_guard.h"
#include "app/core/translation/planning/translation_context.h"
#include "app/core/translation/planning/translation_final_quality_gate.h"
#include "app/core/translation/planning/translation_final_quality_messages.h"
#include "app/core/translation/planning/translation_planning_test_support.h"

namespace app {
namespace {

// A plan whose segments are the given pieces, back to back.
TranslationSegmentationPlan planOfPieces(const QStringList& pieces) {
  TranslationSegmentationPlan plan;
  qsizetype offset = 0;
  for (const QString& piece : pieces) {
    const int index = int(plan.segments.size());
    plan.segments.push_back({QStringLiteral("r:segment-%1").arg(index), piece, index, offset, offset + piece.size(), 1, {}});
    offset += piece.size();
  }
  plan.segmentCount = int(plan.segments.size());
  return plan;
}

TEST(TranslationContextTest, TailsKeepTheLastTwoSentencesWithinTheLimit) {
  EXPECT_EQ(translationContextTail(QStringLiteral("第一句。第二句！第三句？"), 64), QStringLiteral("第二句！ 第三句？"));
  EXPECT_EQ(translationContextTail(QStringLiteral("  一。\n二；"), 64), QStringLiteral("一。 二；"));
  // After the last sentence end only the text after the last line break counts.
  EXPECT_EQ(translationContextTail(QStringLiteral("一。二\n三"), 64), QStringLiteral("一。 三"));
  // No sentence end: one sentence, cut to its last 8 code points.
  EXPECT_EQ(translationContextTail(QStringLiteral("An English paragraph. Without marks"), 8),
            QStringLiteral("ut marks"));
  // The cut never starts inside a surrogate pair.
  EXPECT_EQ(translationContextTail(QStringLiteral("中").repeated(10) + QStringLiteral("😀😀"), 2), QStringLiteral("😀😀"));
  EXPECT_EQ(translationContextTail(QString(), 8), QString());
}

TEST(TranslationContextTest, NextCarriesTermsAndStyleAndDescribesOnlyTheLastSegment) {
  TranslationContext first;
  first.terms = {{QStringLiteral("截图"), QStringLiteral("screenshot")}, {QStringLiteral("钉图"), QStringLiteral("pin")}};
  first.style = QStringLiteral("正式");
  first.tailTokenLimit = 64;
  first.names = {{QStringLiteral("张三"), QStringLiteral("Zhang San")}};

  const TranslationContext second = first.next(QStringLiteral("一。二。三。"), QStringLiteral("One. Two. Three."));
  EXPECT_EQ(second.terms, first.terms);
  EXPECT_EQ(second.style, first.style);
  EXPECT_EQ(second.tailTokenLimit, 64);
  EXPECT_TRUE(second.names.empty());
  EXPECT_EQ(second.previousSourceTail, QStringLiteral("二。 三。"));
  EXPECT_EQ(second.previousTranslationTail, QStringLiteral("One. Two. Three."));
  const TranslationContext third = second.next(QStringLiteral("四。"), QStringLiteral("Four."));
  EXPECT_EQ(third.previousSourceTail, QStringLiteral("四。"));

  EXPECT_EQ(second.toPromptText(),
            QStringLiteral("翻译要求（仅作为指令，不得输出）：") + TranslationContext::fixedRequirements() +
                QStringLiteral("\n文体要求：正式\n术语对照：截图=screenshot; 钉图=pin\n"
                               "上一段原文末尾（仅供理解，不得重复翻译）：二。 三。\n"
                               "上一段译文末尾（仅供保持一致，不得重复输出）：One. Two. Three."));
  EXPECT_EQ(first.toPromptText().count(QLatin1Char('\n')), 3);  // requirements, style, terms, names

  const TranslationContext fresh;
  EXPECT_FALSE(fresh.isEmpty());
  EXPECT_EQ(fresh.toPromptText(), QStringLiteral("翻译要求（仅作为指令，不得输出）：") + TranslationContext::fixedRequirements());
  TranslationContext blank;
  blank.requirements = QStringLiteral("  ");
  blank.style = QStringLiteral(" ");
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_EQ(blank.toPromptText(), QString());
}

TEST(TranslationAssemblerTest, AcceptsStrictlyInOrder) {
  const TranslationSegmentationPlan plan = planOfPieces({QStringLiteral("一。"), QStringLiteral("  "), QStringLiteral("三。")});
  TranslationAssembler assembler(QStringLiteral("en"), plan);
  const TranslationAssemblyUpdate early = assembler.accept(plan.segments[1], QStringLiteral("x"));
  EXPECT_FALSE(early.accepted);
  EXPECT_EQ(early.qualityFailureReason, QStringLiteral("translation_segment_out_of_order"));

  EXPECT_TRUE(assembler.accept(plan.segments[0], QStringLiteral("  One.  ")).accepted);
  const TranslationAssemblyUpdate twice = assembler.accept(plan.segments[0], QStringLiteral("One."));
  EXPECT_FALSE(twice.accepted);
  EXPECT_EQ(twice.qualityFailureReason, QStringLiteral("translation_segment_out_of_order"));
  EXPECT_EQ(twice.displayedText, QStringLiteral("One."));

  // An empty translation of a blank segment is stored empty; of a real one it is refused.
  EXPECT_TRUE(assembler.accept(plan.segments[1], QString()).accepted);
  const TranslationAssemblyUpdate empty = assembler.accept(plan.segments[2], QStringLiteral(" \n"));
  EXPECT_FALSE(empty.accepted);
  EXPECT_EQ(empty.displayedText, QString());
  EXPECT_EQ(empty.qualityFailureReason, QStringLiteral("translation_segment_empty"));
  EXPECT_EQ(assembler.assemble(), QStringLiteral("One.  "));  // the missing third joins as empty

  const TranslationAssemblyUpdate last = assembler.accept(plan.segments[2], QStringLiteral("Three."));
  EXPECT_TRUE(last.accepted);
  EXPECT_EQ(last.displayedText, QStringLiteral("One.  Three."));
}

TEST(TranslationAssemblerTest, JoinsByTargetAndBlankLinesWithTheResolvedAutomaticTarget) {
  const TranslationSegmentationPlan plan =
      planOfPieces({QStringLiteral("One."), QStringLiteral(" Two."), QStringLiteral("\n\nThree.")});
  const QStringList chinese{QStringLiteral("一。"), QStringLiteral("二。"), QStringLiteral("三。")};
  const auto joined = [&](const QString& target, const std::optional<QString>& replyTarget) {
    TranslationAssembler assembler(target, plan);
    for (size_t i = 0; i < plan.segments.size(); ++i) assembler.accept(plan.segments[i], chinese[qsizetype(i)], replyTarget);
    return std::pair{assembler.assemble(), assembler.targetLanguage()};
  };
  EXPECT_EQ(joined(QStringLiteral("zh-Hans"), std::nullopt).first, QStringLiteral("一。二。\n\n三。"));
  EXPECT_EQ(joined(QStringLiteral("en"), std::nullopt).first, QStringLiteral("一。 二。\n\n三。"));
  // "自动" resolved by the replies: joined as Chinese, and the gate gets the resolved code.
  EXPECT_EQ(joined(QStringLiteral("自动"), QStringLiteral("zh-Hans")),
            (std::pair{QStringLiteral("一。二。\n\n三。"), QStringLiteral("zh-Hans")}));
  EXPECT_EQ(joined(QStringLiteral("自动"), std::nullopt).second, QStringLiteral("自动"));
  EXPECT_EQ(TranslationAssembler(QStringLiteral("en"), {}).assemble(), QString());

  // Resolved only by the second reply: what was shown before is joined again as Chinese.
  TranslationAssembler late(QStringLiteral("自动"), plan);
  EXPECT_EQ(late.accept(plan.segments[0], chinese[0]).displayedText, QStringLiteral("一。"));
  EXPECT_EQ(late.accept(plan.segments[1], chinese[1], QStringLiteral("zh-Hans")).displayedText, QStringLiteral("一。二。"));
  EXPECT_EQ(late.accept(plan.segments[2], chinese[2]).displayedText, QStringLiteral("一。二。\n\n三。"));
  EXPECT_EQ(late.displayedText(), late.assemble());
}

TEST(TranslationAssemblyGuardTest, ChecksOutputsAndCoverageInOrder) {
  const QString source = QStringLiteral("One. Two.");
  const TranslationSegmentationPlan plan = planOfPieces({QStringLiteral("One."), QStringLiteral(" Two.")});
  TranslationSegmentationPlan gap = plan;
  gap.segments[1].start = 5;
  TranslationSegmentationPlan backwards = plan;
  backwards.segments[1].end = 3;
  struct Case {
    const char* name;
    TranslationSegmentationPlan plan;
    QStringList outputs;
    QString source;
    std::optional<QString> error;
  } cases[] = {
      {"fine", plan, {QStringLiteral("一。"), QStringLiteral("二。")}, source, std::nullopt},
      {"no plan", {}, {}, source, QStringLiteral("translation_plan_empty")},
      {"blank source, no plan", {}, {}, QStringLiteral(" "), QStringLiteral("translation_source_coverage_incomplete")},
      {"missing output", plan, {QStringLiteral("一。")}, source, QStringLiteral("translation_segments_incomplete")},
      {"empty output", plan, {QStringLiteral("一。"), QStringLiteral(" ")}, source,
       QStringLiteral("translation_segment_empty")},
      {"gap", gap, {QStringLiteral("一。"), QStringLiteral("二。")}, source,
       QStringLiteral("translation_source_coverage_invalid")},
      {"backwards", backwards, {QStringLiteral("一。"), QStringLiteral("二。")}, source,
       QStringLiteral("translation_source_coverage_invalid")},
      {"short of the end", plan, {QStringLiteral("一。"), QStringLiteral("二。")}, source + QStringLiteral(" "),
       QStringLiteral("translation_source_coverage_incomplete")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranslationAssemblyCheck check = TranslationAssemblyGuard().check(c.plan, c.outputs, c.source);
    EXPECT_EQ(check.ok, !c.error.has_value());
    EXPECT_EQ(check.error, c.error);
  }
}

TEST(TranslationFinalQualityGateTest, HardFailuresWarningsAndAcceptance) {
  const QString source = QStringLiteral("请访问 https://example.com/a 查看 3 个结果，共 1,234 条记录。");
  const TranslationSegmentationPlan plan = planOfPieces({source});
  const QString good = QStringLiteral("Visit https://example.com/a to see 3 results, 1,234 records in all.");
  struct Case {
    const char* name;
    QString finalText;
    QString target;
    TranslationFinalGateOptions options;
    bool accepted;
    std::optional<QString> code;
    QStringList warnings;
    QString gateResult;
  } cases[] = {
      {"accepted", good, QStringLiteral("en"), {}, true, std::nullopt, {}, QStringLiteral("accepted")},
      {"lost link", QStringLiteral("Visit the page to see 3 results, 1,234 records in all."), QStringLiteral("en"), {},
       false, QStringLiteral("protectedTokenChanged"), {QStringLiteral("missing_critical_tokens")},
       QStringLiteral("hard_failure")},
      {"changed number", QStringLiteral("Visit https://example.com/a to see 4 results, 1,234 records in all."),
       QStringLiteral("en"), {}, true, std::nullopt, {QStringLiteral("numeric_tokens_changed_require_review")},
       QStringLiteral("accepted_with_warnings")},
      {"token limit stop", good, QStringLiteral("en"), {false, QStringLiteral("token_limit")}, false,
       QStringLiteral("truncated"), {}, QStringLiteral("hard_failure")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranslationFinalQualityResult result =
        TranslationFinalQualityGate().check(c.finalText, plan, {c.finalText}, source, c.target, c.options);
    EXPECT_EQ(result.accepted, c.accepted);
    EXPECT_EQ(result.hardFailureCode, c.code);
    EXPECT_EQ(result.warnings, c.warnings);
    EXPECT_EQ(result.finalGateResult, c.gateResult);
    EXPECT_EQ(result.checkedSegments, 1);
  }
  // Segment outputs in place but a blank assembly.
  const TranslationFinalQualityResult empty =
      TranslationFinalQualityGate().check(QStringLiteral(" "), plan, {good}, source, QStringLiteral("en"));
  EXPECT_EQ(empty.hardFailureCode, QStringLiteral("empty_output"));
  EXPECT_EQ(empty.finalGateResult, QStringLiteral("hard_failure"));
  const TranslationFinalQualityResult lost = TranslationFinalQualityGate().check(
      QStringLiteral("See the page."), plan, {QStringLiteral("See the page.")}, source, QStringLiteral("en"));
  EXPECT_EQ(lost.missingCriticalTokensCount, 1);
  EXPECT_GE(lost.numericWarningCount, 1);
}

TEST(TranslationFinalQualityGateTest, RepetitionMismatchAndLengthBand) {
  const QString source = QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank.");
  const TranslationSegmentationPlan plan = planOfPieces({source});
  const TranslationFinalQualityGate gate;

  const QString repeated = QStringLiteral("狐狸跳过了懒狗。").repeated(12);
  const TranslationFinalQualityResult repetition = gate.check(repeated, plan, {repeated}, source, QStringLiteral("zh-Hans"));
  EXPECT_EQ(repetition.hardFailureCode, QStringLiteral("repeatedOutput"));
  EXPECT_TRUE(repetition.duplicateOverlapDetected);

  const TranslationFinalQualityResult mismatch =
      gate.check(QStringLiteral("狐狸。"), planOfPieces({source.left(10)}), {QStringLiteral("狐狸。")}, source, QStringLiteral("zh-Hans"));
  EXPECT_EQ(mismatch.hardFailureCode, QStringLiteral("translation_source_coverage_incomplete"));
  EXPECT_TRUE(mismatch.warnings.isEmpty());

  // A ratio of 8 (53 significant letters against 424) is only a warning.
  QString longer;  // 424 distinct Han characters: long, but not repetitive
  for (int i = 0; i < 424; ++i) longer += QChar(char16_t(0x4E00 + (i * 37) % 2000));
  const TranslationFinalQualityResult band = gate.check(longer, plan, {longer}, source, QStringLiteral("zh-Hans"));
  EXPECT_TRUE(band.accepted);
  EXPECT_EQ(band.warnings, QStringList{QStringLiteral("abnormal_length_require_review")});
  EXPECT_EQ(band.finalGateResult, QStringLiteral("accepted_with_warnings"));

  const common::Json json = encodeTranslationFinalQuality(band);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"accepted", "hardFailureCode", "warnings", "checkedSegments",
                                            "missingCriticalTokensCount", "numericWarningCount",
                                            "duplicateOverlapDetected", "elapsedMs", "finalGateResult"}));
  EXPECT_TRUE(json["hardFailureCode"].is_null());
}

TEST(TranslationFinalQualityGateTest, AnAutomaticTargetIsCheckedAsTheResolvedLanguage) {
  // Chinese source, automatic target resolved to English by the replies, output left in Chinese.
  const QStringList pieces{QStringLiteral("今天的天气非常好，我们一起去公园散步吧。"), QStringLiteral("明天可能会下雨，记得带伞出门。")};
  const TranslationSegmentationPlan plan = planOfPieces(pieces);
  TranslationAssembler assembler(QStringLiteral("自动"), plan);
  for (size_t i = 0; i < plan.segments.size(); ++i)
    ASSERT_TRUE(assembler.accept(plan.segments[i], pieces[qsizetype(i)], QStringLiteral("en")).accepted);
  EXPECT_EQ(assembler.targetLanguage(), QStringLiteral("en"));
  const QString source = pieces.join(QString());
  const TranslationFinalQualityGate gate;
  EXPECT_EQ(gate.check(assembler.assemble(), plan, pieces, source, assembler.targetLanguage()).hardFailureCode,
            QStringLiteral("wrongTargetLanguage"));
  // With the literal automatic target the copy would have passed unnoticed.
  EXPECT_TRUE(gate.check(assembler.assemble(), plan, pieces, source, QStringLiteral("自动")).accepted);
}

}  // namespace
}  // namespace app
