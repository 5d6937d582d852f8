#include <gtest/gtest.h>

#include "app/core/chat/session/ai_context_budget.h"

namespace app {
namespace {

ai::AiGatewayMessage message(const QString& role, const QString& content, int attachments = 0) {
  ai::AiGatewayMessage built{role, content};
  for (int i = 0; i < attachments; ++i) {
    ToolInput input;
    input.assetId = QString::number(i);
    input.path = QStringLiteral("/tmp/%1.png").arg(i);
    input.revision = 3;
    built.attachments.push_back(input);
  }
  return built;
}

TEST(AiContextBudgetTest, EstimateCountsHanOnePerCodePointAndTheRestByFour) {
  EXPECT_EQ(estimateTokens(QStringLiteral("abcdefghij你好吗")), 3 + 3);
  EXPECT_EQ(estimateTokens(QString()), 0);
  EXPECT_EQ(estimateTokens(QStringLiteral("😀")), 1);      // one code point, two code units
  EXPECT_EQ(estimateTokens(QStringLiteral("abc😀")), 1);   // 4 others -> 1
  EXPECT_EQ(estimateTokens(QStringLiteral("abcd😀")), 2);  // 5 others -> 2
  EXPECT_EQ(estimateTokens(QString(QChar(0x3400)) + QChar(0x9FFF) + QChar(0x33FF) + QChar(0xA000)), 2 + 1);
  // Lone surrogates count as one code point each; a pair as one; a high one before a pair is lone.
  const QChar high(0xD83D), low(0xDE00);
  const struct {
    QString text;
    std::int64_t tokens;
  } surrogates[] = {
      {QString(high), 1},                                                  // 1 other
      {QString(low) + high, 1},                                            // 2 others
      {QString(high) + high + low + QStringLiteral("ab"), 1},              // 4 others
      {QString(high) + QStringLiteral("abcd") + low, 2},                   // 6 others
      {QString(high) + low + high + low + high + low + high + low + high, 2},  // 5 others
      {QString(low) + QStringLiteral("你") + high, 1 + 1},
  };
  for (const auto& [text, tokens] : surrogates) EXPECT_EQ(estimateTokens(text), tokens) << text.size();
}

// Figures from a Python rendering of the same hash over code points.
TEST(AiContextBudgetTest, FingerprintMatchesTheReference) {
  EXPECT_EQ(contextFingerprint(QString()), 2166136261);
  EXPECT_EQ(contextFingerprint(QStringLiteral("a")), 1678518572);
  EXPECT_EQ(contextFingerprint(QStringLiteral("你好 world")), 801136590);
  EXPECT_EQ(contextFingerprint(QStringLiteral("😀x")), 1475839781);
}

TEST(AiContextBudgetTest, SignatureNamesEveryMessageAndAttachment) {
  auto withImage = message("user", QStringLiteral("a"), 1);
  ToolInput text;
  text.assetId = "t";
  text.kind = ToolInputKind::text;
  text.path = "/tmp/notes.txt";
  text.text = QStringLiteral("你好 world");
  withImage.attachments.push_back(text);
  const QString signature = contextSignature(QString(), {withImage, message("assistant", QStringLiteral("😀x"))});
  EXPECT_EQ(signature, QStringLiteral("summary:2166136261|user:1:1678518572:screenshot:3:%1,text:0:801136590|"
                                      "assistant:3:1475839781:")
                           .arg(contextFingerprint("/tmp/0.png")));
}

TEST(AiContextBudgetTest, BudgetDropsTheOldestButKeepsOneMessage) {
  // Each message: 4 Latin letters = 1 token, + 4 framing = 5; two attachments add 512.
  const std::vector messages{message("user", "aaaa"), message("assistant", "bbbb"), message("user", "cccc", 2)};
  const AiContextEstimate estimate(10, messages);
  EXPECT_EQ(estimate.total(), 10 + 5 + 5 + 517);
  EXPECT_EQ(estimate.oldestToDrop(537), 0u);
  EXPECT_EQ(estimate.oldestToDrop(536), 1u);
  EXPECT_EQ(estimate.oldestToDrop(527), 2u);
  EXPECT_EQ(estimate.oldestToDrop(1), 2u);  // the last message is sent whatever its size
  EXPECT_EQ(AiContextEstimate(10, {}).oldestToDrop(0), 0u);
}

TEST(AiContextBudgetTest, CompactionCutPassesUserAndReplyTogether) {
  std::vector<ai::AiGatewayMessage> messages;
  for (int i = 0; i < 3; ++i) {
    messages.push_back(message("user", QString(40, QLatin1Char('u'))));        // 10 + 4
    messages.push_back(message("assistant", QString(40, QLatin1Char('a'))));   // 10 + 4
  }
  messages.push_back(message("user", "now"));  // 1 + 4, the send's own message at 6
  const AiContextEstimate estimate(6, messages);
  EXPECT_EQ(compactionCutPoint(messages, estimate, 6, estimate.total()), 0u);
  EXPECT_EQ(compactionCutPoint(messages, estimate, 6, estimate.fromMessage(2)), 2u);
  EXPECT_EQ(compactionCutPoint(messages, estimate, 6, estimate.fromMessage(1)), 2u);  // pairs are not split
  EXPECT_EQ(compactionCutPoint(messages, estimate, 6, 0), 6u);                        // never past the send
  EXPECT_EQ(compactionCutPoint(messages, estimate, 0, 0), 0u);
  EXPECT_EQ(contextShare(1000, 0.88), 880);
  EXPECT_EQ(contextShare(5, 0.9), 5);  // 4.5 rounds away from zero
}

}  // namespace
}  // namespace app
