#include "app/core/chat/session/ai_token_tally.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// What the tally gives is what estimateTokens gives, whatever it remembered: texts counted again,
// grown at their end (also across a surrogate pair), cut back, changed in place, and short ones.
TEST(AiTokenTallyTest, GivesTheEstimateOfEveryTextItIsAskedFor) {
  const QString long1 = QStringLiteral("回答 with words ").repeated(1000);
  const QString high(QChar(0xD83D)), low(QChar(0xDE00));
  QString changed = long1;
  changed[10] = u'x';
  const QString texts[] = {
      long1,
      long1,                                         // the same again
      long1 + QStringLiteral("更多 more text"),       // grown
      long1 + QStringLiteral("更多 more text") + high,  // grown, ending in half a pair
      long1 + QStringLiteral("更多 more text") + high + low + QStringLiteral("下文"),  // the pair completed across the old end
      long1.left(5000),                              // cut back
      changed,                                       // the same length, changed
      QStringLiteral("短 short"),
      QString(),
  };
  AiTokenTally tally;
  for (const QString& text : texts) EXPECT_EQ(tally.tokens(text), estimateTokens(text)) << text.size();
}

// A pair split by the end of a text counted before is one code point, not two: with each of four
// paddings, one of them moves the rounding of the quarter tokens.
TEST(AiTokenTallyTest, CountsASurrogatePairAcrossTheOldEndOnce) {
  for (int padding = 0; padding < 4; ++padding) {
    AiTokenTally tally;
    const QString before = QStringLiteral("words ").repeated(1000) + QString(padding, u'a') + QChar(0xD83D);
    const QString after = before + QChar(0xDE00);
    EXPECT_EQ(tally.tokens(before), estimateTokens(before)) << padding;
    EXPECT_EQ(tally.tokens(after), estimateTokens(after)) << padding;
  }
}

// A reply streamed over many updates and many other texts between them: each answer holds.
TEST(AiTokenTallyTest, FollowsAGrowingReplyAmongOtherTexts) {
  AiTokenTally tally;
  QString reply;
  for (int update = 0; update < 40; ++update) {
    reply += QStringLiteral("第%1段：a piece of the reply, 😀 ").arg(update).repeated(30);
    EXPECT_EQ(tally.tokens(reply), estimateTokens(reply)) << update;
    const QString other = QStringLiteral("其他 %1 ").arg(update).repeated(800);
    EXPECT_EQ(tally.tokens(other), estimateTokens(other)) << update;
  }
}

}  // namespace
}  // namespace app
