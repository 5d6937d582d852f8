#pragma once

#include <cstdint>

#include "common/json.h"

namespace host {

// The sampling settings of one translation load or run.
struct DecodingConfig {
  float temperature = 0.7f;
  float topP = 0.6f;
  std::int32_t topK = 20;
  float repetitionPenalty = 1.05f;
  std::int32_t repeatLastN = 64;
  std::int32_t seed = 1234;
};

// Every field in range; a NaN fails its test.
bool isValidDecodingConfig(const DecodingConfig& config);

// Reads the call's "decodingConfig" map over the defaults: the floats as doubles or integers,
// the integers as integers only (truncated to 32 bits); a key of the wrong type keeps its default.
DecodingConfig parseDecodingConfig(const common::Json& arguments);

}  // namespace host
