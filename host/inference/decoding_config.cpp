#include "host/inference/decoding_config.h"

#include "common/json_fields.h"
#include "host/inference/channel_arguments.h"

namespace host {

bool isValidDecodingConfig(const DecodingConfig& c) {
  // Written so that a NaN fails every test.
  return c.temperature >= 0.0f && c.topP > 0.0f && c.topP <= 1.0f && c.topK > 0 && c.repetitionPenalty >= 1.0f &&
         c.repeatLastN > 0;
}

DecodingConfig parseDecodingConfig(const common::Json& arguments) {
  DecodingConfig config;
  const common::Json* map = common::memberOf(arguments, "decodingConfig");
  if (map == nullptr || !map->is_object()) return config;
  auto readFloat = [&](const char* key, float current) {
    return static_cast<float>(common::numberOf(*map, key).value_or(current));
  };
  auto readInt = [&](const char* key, std::int32_t current) {
    return static_cast<std::int32_t>(common::integerOf(*map, key).value_or(current));
  };
  config.temperature = readFloat("temperature", config.temperature);
  config.topP = readFloat("topP", config.topP);
  config.topK = readInt("topK", config.topK);
  config.repetitionPenalty = readFloat("repetitionPenalty", config.repetitionPenalty);
  config.repeatLastN = readInt("repeatLastN", config.repeatLastN);
  config.seed = readInt("seed", config.seed);
  return config;
}

}  // namespace host
