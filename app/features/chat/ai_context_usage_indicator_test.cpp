#include "app/features/chat/ai_context_usage_indicator.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace app {
namespace {

QString labelText(const QWidget& widget, const char* name) {
  const QLabel* label = widget.findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<missing>");
}

TEST(AiContextSummaryTest, ANewConversationShowsZeroAgainstTheWindow) {
  AiContextUsage usage;
  usage.contextWindow = 1000000;
  AiContextSummary summary(usage);
  EXPECT_EQ(labelText(summary, "ai-context-summary-percent"), QStringLiteral("0%"));
  EXPECT_EQ(labelText(summary, "ai-context-summary-line"), QStringLiteral("0 / 1M · 估算"));
  const QList<QLabel*> shares = summary.findChildren<QLabel*>(QStringLiteral("ai-context-share"));
  ASSERT_EQ(shares.size(), 6);
  for (const QLabel* share : shares) EXPECT_EQ(share->text(), QStringLiteral("0.0%"));
  EXPECT_EQ(summary.width(), AiContextSummary::kWidth);
}

TEST(AiContextSummaryTest, TheLineFormatsCountsAndSaysWhetherTheyWereMeasured) {
  struct Case {
    int used, window;
    bool reported;
    const char* line;
  };
  const Case cases[] = {{999999, 1000000, false, "1000.0K / 1M · 估算"},
                        {1500, 128000, true, "1.5K / 128K · 实测"},
                        {999, 131072, false, "999 / 131.1K · 估算"}};
  for (const Case& c : cases) {
    AiContextUsage usage;
    usage.usedTokens = c.used;
    usage.contextWindow = c.window;
    usage.reportedByProvider = c.reported;
    EXPECT_EQ(contextUsageLine(usage), QString::fromUtf8(c.line));
  }
}

}  // namespace
}  // namespace app
