#include "common/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/expected.h"
#include "common/json_depth.h"
#include "common/utf8_validation.h"

namespace common {

namespace {

// Shortest round-trip digits, laid out like JavaScript's Number#toString, with ".0" added to
// integral values so a double never reads back as an integer.
void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw JsonWriteError(std::isnan(value) ? "JSON cannot represent NaN"
                                           : "JSON cannot represent an infinite number");
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t ePos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // value = 0.digits * 10^n
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<size_t>(n));
    out += '.';
    out.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

void appendString(std::string& out, const std::string& text) {
  // Most texts need no escape: written as they are, without the library's copy and serializer.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
  });
  if (plain && isValidUtf8(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  try {
    out += Json(text).dump();
  } catch (const Json::exception& e) {
    throw JsonWriteError(std::string("JSON string is not valid UTF-8: ") + e.what());
  }
}

void appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      appendDouble(out, value.get<double>());
      return;
    case Json::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        appendValue(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendValue(out, item);
      }
      out += '}';
      return;
    }
    case Json::value_t::binary:
      throw JsonWriteError("JSON cannot represent a binary value");
    case Json::value_t::discarded:
      throw JsonWriteError("JSON cannot represent a discarded value");
  }
}

}  // namespace

JsonTypeError::JsonTypeError(std::string key, std::string expected, std::string found)
    : std::runtime_error("JSON value \"" + key + "\": expected " + expected + ", found " + found),
      key_(std::move(key)),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

std::string writeJson(const Json& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

namespace {

// The byte offset where nesting first exceeds maxDepth, or none. Brackets inside strings do not count.
std::optional<std::size_t> tooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

bool jsonNestsDeeperThan(std::string_view text, int maxDepth) { return tooDeepAt(text, maxDepth).has_value(); }

namespace {

// The document, or the code and message of why there is none.
struct ParseOutcome {
  std::optional<Json> value;
  const char* code = nullptr;
  std::string message;
};

ParseOutcome parse(std::string_view text) {
  if (const auto at = tooDeepAt(text, kMaxJsonDepth)) {
    return {std::nullopt, "jsonTooDeep",
            "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " + std::to_string(*at)};
  }
  try {
    return {Json::parse(text.begin(), text.end())};
  } catch (const Json::parse_error& e) {
    return {std::nullopt, "invalidJson", e.what()};
  } catch (const Json::exception& e) {
    return {std::nullopt, "invalidJson", e.what()};
  }
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) { return parse(text).value; }

Expected<Json> parseJsonOrError(std::string_view text) {
  ParseOutcome outcome = parse(text);
  if (outcome.value) return std::move(*outcome.value);
  return Error{QString::fromLatin1(outcome.code), QString::fromStdString(outcome.message), nullptr};
}

std::string jsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "double";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "discarded";
  }
  return "unknown";
}

std::int64_t asInt64(const Json& value, std::string_view label) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw JsonTypeError(std::string(label), "int64", "integer out of range");
    }
    return static_cast<std::int64_t>(u);
  }
  if (!value.is_number_integer()) throw JsonTypeError(std::string(label), "int64", jsonTypeName(value));
  return value.get<std::int64_t>();
}

std::int32_t asInt32(const Json& value, std::string_view label) {
  if (!value.is_number_integer()) throw JsonTypeError(std::string(label), "int32", jsonTypeName(value));
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                        : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) throw JsonTypeError(std::string(label), "int32", "integer out of range");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

double asDouble(const Json& value, std::string_view label) {
  if (!value.is_number()) throw JsonTypeError(std::string(label), "number", jsonTypeName(value));
  return value.get<double>();
}

bool asBool(const Json& value, std::string_view label) {
  if (!value.is_boolean()) throw JsonTypeError(std::string(label), "bool", jsonTypeName(value));
  return value.get<bool>();
}

std::string asString(const Json& value, std::string_view label) {
  if (!value.is_string()) throw JsonTypeError(std::string(label), "string", jsonTypeName(value));
  return value.get<std::string>();
}

const Json& asObject(const Json& value, std::string_view label) {
  if (!value.is_object()) throw JsonTypeError(std::string(label), "object", jsonTypeName(value));
  return value;
}

const Json& asArray(const Json& value, std::string_view label) {
  if (!value.is_array()) throw JsonTypeError(std::string(label), "array", jsonTypeName(value));
  return value;
}

}  // namespace common
