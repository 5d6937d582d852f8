#include "host/inference/decoding_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace host {
namespace {

using common::Json;

TEST(DecodingConfigTest, ParsesOverDefaultsAndKeepsDefaultsForWrongTypes) {
  const DecodingConfig defaults = parseDecodingConfig(Json::object());
  EXPECT_FLOAT_EQ(defaults.temperature, 0.7f);
  EXPECT_FLOAT_EQ(defaults.topP, 0.6f);
  EXPECT_EQ(defaults.topK, 20);
  EXPECT_FLOAT_EQ(defaults.repetitionPenalty, 1.05f);
  EXPECT_EQ(defaults.repeatLastN, 64);
  EXPECT_EQ(defaults.seed, 1234);
  EXPECT_TRUE(isValidDecodingConfig(defaults));

  const DecodingConfig read = parseDecodingConfig(
      {{"decodingConfig",
        {{"temperature", 0}, {"topP", 1}, {"topK", 40.0}, {"repetitionPenalty", "2"}, {"repeatLastN", 8}, {"seed", 4294967297}}}});
  EXPECT_FLOAT_EQ(read.temperature, 0.0f);  // an integer counts for a float
  EXPECT_FLOAT_EQ(read.topP, 1.0f);
  EXPECT_EQ(read.topK, 20);                 // a double never counts for an integer
  EXPECT_FLOAT_EQ(read.repetitionPenalty, 1.05f);
  EXPECT_EQ(read.repeatLastN, 8);
  EXPECT_EQ(read.seed, 1);                  // truncated to 32 bits
  EXPECT_TRUE(isValidDecodingConfig(read));

  EXPECT_EQ(parseDecodingConfig({{"decodingConfig", Json::array({1})}}).topK, 20);
  EXPECT_EQ(parseDecodingConfig(Json::array()).topK, 20);
}

TEST(DecodingConfigTest, ValidityOfEachField) {
  struct Case {
    const char* label;
    void (*change)(DecodingConfig&);
    bool valid;
  };
  const Case cases[] = {
      {"topP 1, temperature 0", [](DecodingConfig& c) { c.topP = 1; c.temperature = 0; }, true},
      {"topP 0", [](DecodingConfig& c) { c.topP = 0; }, false},
      {"topP above 1", [](DecodingConfig& c) { c.topP = 1.01f; }, false},
      {"negative temperature", [](DecodingConfig& c) { c.temperature = -0.1f; }, false},
      {"NaN temperature", [](DecodingConfig& c) { c.temperature = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"NaN topP", [](DecodingConfig& c) { c.topP = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"repetitionPenalty 0.99", [](DecodingConfig& c) { c.repetitionPenalty = 0.99f; }, false},
      {"repetitionPenalty 1", [](DecodingConfig& c) { c.repetitionPenalty = 1; }, true},
      {"repeatLastN 0", [](DecodingConfig& c) { c.repeatLastN = 0; }, false},
      {"topK 0", [](DecodingConfig& c) { c.topK = 0; }, false},
      {"any seed", [](DecodingConfig& c) { c.seed = -5; }, true},
  };
  for (const Case& c : cases) {
    DecodingConfig config;
    c.change(config);
    EXPECT_EQ(isValidDecodingConfig(config), c.valid) << c.label;
  }
}

}  // namespace
}  // namespace host
