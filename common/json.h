#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common {

// Key order is part of many wire and file contracts, so every dynamic value keeps insertion order.
using Json = nlohmann::ordered_json;

// Thrown by writeJson for a value that has no JSON form (NaN, infinities).
class JsonWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value had the wrong type or range. key() is the member name (or the caller's label for a bare
// value), expected() the type that was wanted, e.g. "int64".
class JsonTypeError : public std::runtime_error {
 public:
  JsonTypeError(std::string key, std::string expected, std::string found);
  const std::string& key() const noexcept { return key_; }
  const std::string& expected() const noexcept { return expected_; }
  const std::string& found() const noexcept { return found_; }

 private:
  std::string key_;
  std::string expected_;
  std::string found_;
};

// Compact text, members in insertion order. Integers are written without a fraction; doubles always
// carry one ("3.0", "0.5", "1e+21"). Throws JsonWriteError on NaN or an infinity anywhere in the tree.
std::string writeJson(const Json& value);

template <class T>
class Expected;  // common/expected.h, which needs this header for Error::details

// Strict parse of one JSON document (surrounding whitespace allowed). Never throws; nullopt on failure.
std::optional<Json> parseJson(std::string_view text);
// The same parse with the reason of a failure: code "jsonTooDeep" (nested deeper than kMaxJsonDepth)
// or "invalidJson", the message with the byte position. Callers include common/expected.h.
Expected<Json> parseJsonOrError(std::string_view text);

// Name of a value's type as used in error messages: "null", "bool", "integer", "double", "string",
// "array", "object", "binary".
std::string jsonTypeName(const Json& value);

// Checked conversions of a bare value (array elements, top-level documents). `label` names the value
// in the error, e.g. "items[3]".
std::int64_t asInt64(const Json& value, std::string_view label);
std::int32_t asInt32(const Json& value, std::string_view label);
double asDouble(const Json& value, std::string_view label);
bool asBool(const Json& value, std::string_view label);
std::string asString(const Json& value, std::string_view label);
const Json& asObject(const Json& value, std::string_view label);
const Json& asArray(const Json& value, std::string_view label);

}  // namespace common
