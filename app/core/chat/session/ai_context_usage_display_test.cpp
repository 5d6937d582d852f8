#include "app/core/chat/session/ai_context_usage_display.h"

#include <gtest/gtest.h>

namespace app {
namespace {

AiContextUsage usageOf(int used, int window) {
  AiContextUsage usage;
  usage.usedTokens = used;
  usage.contextWindow = window;
  return usage;
}

TEST(AiContextUsageDisplayTest, RingFillsToTheRatioAndTurnsCriticalAboveEightyPercent) {
  struct Case {
    int used, window;
    double ratio;
    bool critical;
    const char* label;
  };
  const Case cases[] = {
      {0, 128000, 0.0, false, "0%"},     {800, 1000, 0.8, false, "80.0%"},   {801, 1000, 0.801, true, "80.1%"},
      {5000, 1000, 1.0, true, "100.0%"}, {5, 100000, 0.00005, false, "<0.01%"}, {500, 100000, 0.005, false, "0.50%"},
      {4226, 10000, 0.4226, false, "42.3%"}, {10, 0, 0.0, false, "0%"},
  };
  for (const Case& c : cases) {
    const AiContextUsage usage = usageOf(c.used, c.window);
    EXPECT_DOUBLE_EQ(contextUsageRatio(usage), c.ratio) << c.used << "/" << c.window;
    EXPECT_EQ(isContextUsageCritical(usage), c.critical) << c.used << "/" << c.window;
    EXPECT_EQ(usage.percentLabel(), QString::fromUtf8(c.label)) << c.used << "/" << c.window;
  }
}

TEST(AiContextUsageDisplayTest, SharesDivideByTheUsedCount) {
  AiContextUsage empty = usageOf(0, 1000000);
  for (const AiContextShareRow& row : contextShareRows(empty)) EXPECT_EQ(row.share, QStringLiteral("0.0%")) << row.label.toStdString();

  AiContextUsage estimated = usageOf(1000, 128000);
  estimated.attachmentTokens = 256;
  estimated.systemPromptTokens = 300;
  estimated.messageTokens = 400;
  estimated.summaryTokens = 38;
  estimated.overheadTokens = 6;
  const std::vector<AiContextShareRow> rows = contextShareRows(estimated);
  ASSERT_EQ(rows.size(), 6u);
  const char* labels[] = {"工具", "系统提示词", "技能", "消息", "其他", "记忆"};
  const char* shares[] = {"25.6%", "30.0%", "0.0%", "40.0%", "0.6%", "3.8%"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].label, QString::fromUtf8(labels[i]));
    EXPECT_EQ(rows[i].share, QString::fromUtf8(shares[i]));
  }
  EXPECT_EQ(rows[2].color, AiContextShareColor::iconGrey);

  // A reported total smaller than the estimates: shares describe the estimates and may exceed 100 %.
  AiContextUsage reported = estimated;
  reported.usedTokens = 200;
  reported.reportedByProvider = true;
  EXPECT_EQ(contextShareRows(reported)[3].share, QStringLiteral("200.0%"));
}

}  // namespace
}  // namespace app
