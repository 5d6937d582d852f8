#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace onnxi {

// Reading helpers shared by the tokenizer.json readers.

// Throws FormatError with the parser's own message for text that is not JSON.
nlohmann::json parseTokenizerJson(std::string_view json);

// The root's "model" object; throws std::invalid_argument when either is not an object.
const nlohmann::json& tokenizerModel(const nlohmann::json& root);

// A JSON number as an integer, a fraction cut toward zero; throws std::invalid_argument for a
// value outside the int64 range.
std::int64_t truncatedInteger(const nlohmann::json& value);

}  // namespace onnxi
