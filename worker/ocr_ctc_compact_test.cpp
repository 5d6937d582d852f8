#include "worker/ocr_ctc_compact.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace worker {
namespace {

OcrCompactOutput shaped(std::uint64_t b, std::uint64_t s, std::uint64_t c) {
  OcrCompactOutput output;
  output.sourceShape = {static_cast<std::int64_t>(b), static_cast<std::int64_t>(s), static_cast<std::int64_t>(c)};
  output.batch = b;
  output.steps = s;
  output.classes = c;
  return output;
}

TEST(CompactOcrCtc, ProbabilityRowsKeepTheirMaximum) {
  // Rows that already sum to one: the maximum is the probability; ties keep the lower index.
  const std::vector<float> scores = {0.1f, 0.7f, 0.2f,  0.4f, 0.2f, 0.4f};
  auto output = shaped(1, 2, 3);
  const auto done = CompactOcrCtcScores(scores.data(), output);
  ASSERT_TRUE(done) << testing::messageOf(done);
  EXPECT_EQ(output.indices, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_DOUBLE_EQ(output.probabilities[0], 0.7f);
  EXPECT_DOUBLE_EQ(output.probabilities[1], 0.4f);
}

TEST(CompactOcrCtc, LogitRowsGetTheirSoftmax) {
  const std::vector<float> scores = {2.f, 2.f, 2.f, 2.f,  0.f, 3.f, 1.f, -1.f};
  auto output = shaped(1, 2, 4);
  const auto done = CompactOcrCtcScores(scores.data(), output);
  ASSERT_TRUE(done) << testing::messageOf(done);
  EXPECT_EQ(output.indices, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_DOUBLE_EQ(output.probabilities[0], 0.25);
  EXPECT_DOUBLE_EQ(output.probabilities[1], 1.0 / (std::exp(-3.0) + 1.0 + std::exp(-2.0) + std::exp(-4.0)));
}

TEST(CompactOcrCtc, ProbabilityTestLooksAtFourRowsPerItem) {
  // Rows summing to 1.15 count as probabilities (clamped); 1.5 and 0.5 count as logits.
  for (const float total : {1.15f, 1.5f, 0.5f}) {
    std::vector<float> scores;
    for (int t = 0; t < 5; ++t) scores.insert(scores.end(), {total * 0.8f, total * 0.2f});
    auto output = shaped(1, 5, 2);
    ASSERT_TRUE(CompactOcrCtcScores(scores.data(), output));
    const double expected = total == 1.15f ? static_cast<double>(total * 0.8f)
                                           : 1.0 / (1.0 + std::exp(static_cast<double>(total * 0.2f) - total * 0.8f));
    EXPECT_NEAR(output.probabilities[0], expected, 1e-9) << total;
  }
  // Each batch item decides alone; the second one here holds logits.
  const std::vector<float> twoItems = {0.9f, 0.1f, 5.f, 5.f};
  auto output = shaped(2, 1, 2);
  ASSERT_TRUE(CompactOcrCtcScores(twoItems.data(), output));
  EXPECT_NEAR(output.probabilities[0], 0.9, 1e-7);
  EXPECT_DOUBLE_EQ(output.probabilities[1], 0.5);
}

TEST(CompactOcrCtc, RefusesNonFiniteScoresAnywhere) {
  std::vector<float> scores(6 * 3, 0.1f);
  scores[5 * 3 + 1] = std::numeric_limits<float>::infinity();  // a row after the first four
  auto output = shaped(1, 6, 3);
  const auto done = CompactOcrCtcScores(scores.data(), output);
  EXPECT_FALSE(done);
  EXPECT_EQ(testing::messageOf(done), "compact OCR rec output contains NaN or Infinity.");
}

// Rows as long as several vector blocks and a tail: the maximum, its first index and every
// non-finite score are found wherever they lie, in a row after the four that decide between
// probabilities and logits.
TEST(CompactOcrCtc, LongRowsFindTheirFirstMaximumAndAnyNonFiniteScore) {
  constexpr std::uint64_t kClasses = 50, kSteps = 6, kLast = (kSteps - 1) * kClasses;
  struct Case {
    std::vector<std::uint64_t> maxima;   // classes holding the last row's largest score
    std::uint64_t nonFinite = kClasses;  // a class holding NaN or infinity, none when kClasses
    float bad = 0;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{{0}}, {{7}}, {{16}}, {{47}}, {{49}}, {{49, 20}}, {{31, 5, 40}},
                        {{3}, 2, std::nanf("")}, {{3}, 20, inf}, {{3}, 49, -inf}, {{49}, 15, std::nanf("")}};
  for (const auto& test : cases) {
    // Rows summing to about 0.21: the item holds logits.
    std::vector<float> scores(kSteps * kClasses);
    for (std::uint64_t c = 0; c < scores.size(); ++c) scores[c] = 0.5f / kClasses * static_cast<float>(c % 7) / 7;
    for (const auto c : test.maxima) scores[kLast + c] = 3.0f;
    if (test.nonFinite < kClasses) scores[kLast + test.nonFinite] = test.bad;
    auto output = shaped(1, kSteps, kClasses);
    const auto done = CompactOcrCtcScores(scores.data(), output);
    if (test.nonFinite < kClasses) {
      EXPECT_FALSE(done) << test.nonFinite;
      continue;
    }
    ASSERT_TRUE(done) << testing::messageOf(done);
    EXPECT_EQ(output.indices.back(), *std::min_element(test.maxima.begin(), test.maxima.end()));
    double denominator = 0;
    for (std::uint64_t c = 0; c < kClasses; ++c) denominator += std::exp(static_cast<double>(scores[kLast + c]) - 3.0);
    EXPECT_DOUBLE_EQ(output.probabilities.back(), 1.0 / denominator);
  }
}

// An output as large as a batch of long lines is shared out to threads: the same indices and
// probabilities as on one thread, items of probabilities and of logits side by side, and a
// non-finite score in the last part still refuses the whole output.
TEST(CompactOcrCtc, SharedOutReductionMatchesOneThread) {
  constexpr std::uint64_t kItems = 3, kSteps = 140, kClasses = 20001;
  std::vector<float> scores(kItems * kSteps * kClasses);
  for (std::uint64_t i = 0; i < scores.size(); ++i) scores[i] = static_cast<float>((i * 2654435761u) % 1000) / 1e8f;
  for (std::uint64_t r = 0; r < kItems * kSteps; ++r) scores[r * kClasses + (r * 7919) % kClasses] = 0.9f;
  for (std::uint64_t c = 0; c < kSteps * kClasses; ++c) scores[kSteps * kClasses + c] *= 3000;  // item 1: logits
  auto alone = shaped(kItems, kSteps, kClasses);
  ASSERT_TRUE(CompactOcrCtcScores(scores.data(), alone, 1));
  for (const int threads : {2, 4, 8}) {
    auto shared = shaped(kItems, kSteps, kClasses);
    ASSERT_TRUE(CompactOcrCtcScores(scores.data(), shared, threads)) << threads;
    EXPECT_EQ(shared.indices, alone.indices) << threads;
    EXPECT_EQ(shared.probabilities, alone.probabilities) << threads;
  }
  scores[scores.size() - 2] = std::nanf("");
  auto refused = shaped(kItems, kSteps, kClasses);
  EXPECT_FALSE(CompactOcrCtcScores(scores.data(), refused, 4));
}

TEST(CompactOcrCtc, PayloadEncodesLittleEndian) {
  auto output = shaped(1, 1, 3);
  output.indices = {2};
  output.probabilities = {1.0};
  output.legacyEquivalentBytes = 12;
  const Json payload = BuildOcrCompactPayload(output);
  EXPECT_EQ(payload["indices_base64"], "AgAAAA==");
  EXPECT_EQ(payload["probabilities_base64"], EncodeBase64({0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
  EXPECT_EQ(payload["compact_output_bytes"], 12);
  EXPECT_EQ(payload["source_shape"], Json::parse("[1,1,3]"));
  EXPECT_EQ(payload.size(), 11u);
}

}  // namespace
}  // namespace worker
