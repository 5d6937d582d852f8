#include "host/inference/repetition_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

struct Token {
  std::int32_t id;
  std::string piece;
};

// Pushes `cycle` over and over; the number of tokens pushed when detection fired, or 0.
std::int64_t detectedAfter(const std::vector<Token>& cycle, std::int64_t limit) {
  RepetitionDetector detector;
  for (std::int64_t generated = 1; generated <= limit; ++generated) {
    const Token& token = cycle[static_cast<std::size_t>(generated - 1) % cycle.size()];
    if (detector.push(token.id, token.piece, generated)) return generated;
  }
  return 0;
}

std::vector<Token> wordCycle(std::size_t period, const std::string& piece) {
  std::vector<Token> cycle;
  for (std::size_t i = 0; i < period; ++i) cycle.push_back({static_cast<std::int32_t>(100 + i), piece});
  return cycle;
}

TEST(RepetitionDetectorTest, FindsThreeCopiesOfATextBlockOnceEnoughIsGenerated) {
  // Six tokens of 4 bytes: 24 bytes a block; three copies stand after 18 tokens, but detection
  // waits for 24 generated tokens.
  EXPECT_EQ(detectedAfter(wordCycle(6, " abc"), 200), 24);
  // A longer cycle is found once its three copies are complete.
  EXPECT_EQ(detectedAfter(wordCycle(10, " word"), 200), 30);
  // Non-ASCII text counts as text.
  EXPECT_EQ(detectedAfter(wordCycle(6, "\xe4\xbd\xa0\xe5"), 200), 24);
  // A block too short in bytes, or of a period below 6, is found as its double.
  EXPECT_EQ(detectedAfter(wordCycle(6, " a"), 200), 36);
  EXPECT_EQ(detectedAfter(wordCycle(5, " word"), 200), 30);
}

TEST(RepetitionDetectorTest, IgnoresBlocksThatAreNotText) {
  // Punctuation only.
  EXPECT_EQ(detectedAfter(wordCycle(6, ".,;!"), 300), 0);
  // One token id repeated: no block of two different ids.
  EXPECT_EQ(detectedAfter({{7, " same word"}}, 300), 0);
  // Periods above 32 are not looked at.
  EXPECT_EQ(detectedAfter(wordCycle(33, "ab"), 300), 0);
}

TEST(RepetitionDetectorTest, LongPiecesCrowdTheWindowBelowEighteenTokens) {
  // 40-byte pieces: the 512-byte limit keeps 12 tokens, too few to judge.
  EXPECT_EQ(detectedAfter(wordCycle(6, std::string(40, 'x')), 300), 0);
}

}  // namespace
}  // namespace host
