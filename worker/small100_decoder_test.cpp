#include "worker/small100_decoder.h"

#include "worker/model_loader.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace worker {
namespace {

TEST(ChooseSmall100Token, GreedyLowestIdNeverOne) {
  std::vector<float> logits(kSmall100Vocabulary + 5, 0.f);
  const auto row = logits.data() + 5;
  logits[0] = 100.f;  // before the last row: ignored
  row[1] = 50.f;
  row[7] = 3.f;
  row[9] = 3.f;
  EXPECT_EQ(ChooseSmall100Token(logits.data(), logits.size()), 7);
  std::fill(logits.begin(), logits.end(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(ChooseSmall100Token(logits.data(), logits.size()), 0);
  std::fill(logits.begin(), logits.end(), std::nanf(""));
  EXPECT_EQ(ChooseSmall100Token(logits.data(), logits.size()), 0);
}

class Small100Decode : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.checkCpuGuard = [] { return CpuGuardStatus{true, true, true, 70, 0, "verified_named_job_membership"}; };
    encoder_ = load("small100_encoder.onnx");
    decoder_ = load("small100_decoder.onnx");
  }
  std::uint64_t load(const std::string& name) {
    const auto outcome = LoadModelSession({{"path", testing::fixture(name)}}, sessions_, next_, environment_);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return outcome.sessionId;
  }
  Json tensor(const char* name, std::vector<std::int64_t> values) {
    return {{"name", name},
            {"dtype", "int64"},
            {"shape", {1, values.size()}},
            {"data_base64", EncodeBase64(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 8)}};
  }
  std::string begin(std::uint64_t decoder) {
    const Json request = {{"encoder_session_id", encoder_}, {"decoder_session_id", decoder},
                          {"input_ids", tensor("input_ids", {9, 4, 2})},
                          {"attention_mask", tensor("attention_mask", {1, 1, 1})}};
    const auto id = Small100DecodeBegin(request, sessions_, states_, counter_, nullptr);
    EXPECT_TRUE(id) << testing::messageOf(id);
    return id ? *id : std::string();
  }
  bool step(const std::string& id, std::int64_t token, std::int64_t& next, std::string& error) {
    const auto stepped = Small100DecodeStep({{"decode_state_id", id}, {"current_token", token}}, sessions_, states_, nullptr);
    error = testing::messageOf(stepped);
    if (stepped) next = *stepped;
    return stepped.hasValue();
  }

  LoadEnvironment environment_;
  SessionTable sessions_;
  DecodeStateTable states_;
  std::uint64_t next_ = 1;
  std::uint64_t counter_ = 1;
  std::uint64_t encoder_ = 0;
  std::uint64_t decoder_ = 0;
};

TEST_F(Small100Decode, CacheFillsOnceAndGrowsOnlyOnTheDecoderSide) {
  const auto id = begin(decoder_);
  const auto& state = *states_.at(id);
  EXPECT_EQ(state.encoderHiddenStates.shape, (std::vector<std::int64_t>{1, 3, 8}));
  EXPECT_EQ(state.encoderAttentionMask.name, "encoder_attention_mask");
  EXPECT_FALSE(state.cacheFilled);

  std::int64_t next = 0;
  std::string error;
  ASSERT_TRUE(step(id, 2, next, error)) << error;
  EXPECT_EQ(next, 5);
  EXPECT_TRUE(state.cacheFilled);
  ASSERT_EQ(state.cache.size(), 12u);
  const auto encoderKey = state.cache.at("past_key_values.1.encoder.key");
  EXPECT_EQ(encoderKey.shape, (std::vector<std::int64_t>{1, 16, 3, 64}));
  EXPECT_EQ(state.cache.at("past_key_values.2.decoder.value").shape, (std::vector<std::int64_t>{1, 16, 1, 64}));

  ASSERT_TRUE(step(id, next, next, error)) << error;
  EXPECT_EQ(next, 19);
  EXPECT_EQ(state.cache.size(), 12u);
  EXPECT_EQ(state.cache.at("past_key_values.2.decoder.value").shape, (std::vector<std::int64_t>{1, 16, 2, 64}));
  EXPECT_EQ(state.cache.at("past_key_values.1.encoder.key").bytes, encoderKey.bytes);
}

TEST_F(Small100Decode, FailedStepKeepsTheStateAsItWas) {
  const auto shortDecoder = load("small100_decoder_short_logits.onnx");
  const auto id = begin(shortDecoder);
  std::int64_t next = 0;
  std::string error;
  EXPECT_FALSE(step(id, 2, next, error));
  EXPECT_EQ(error, "small100 logits contract is invalid.");
  EXPECT_FALSE(states_.at(id)->cacheFilled);
  EXPECT_TRUE(states_.at(id)->cache.empty());
}

TEST_F(Small100Decode, OpenStatesAreBounded) {
  for (std::size_t i = 0; i < kMaxOpenDecodeStates; ++i) begin(decoder_);
  const Json request = {{"encoder_session_id", encoder_}, {"decoder_session_id", decoder_},
                        {"input_ids", tensor("input_ids", {9, 2})},
                        {"attention_mask", tensor("attention_mask", {1, 1})}};
  const auto id = Small100DecodeBegin(request, sessions_, states_, counter_, nullptr);
  EXPECT_FALSE(id);
  EXPECT_EQ(testing::messageOf(id), "small100 decode state limit reached; end an open decode first.");
  EXPECT_EQ(counter_, kMaxOpenDecodeStates + 1) << "a failed begin does not advance the counter";
}

}  // namespace
}  // namespace worker
