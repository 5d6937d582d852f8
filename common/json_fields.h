#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include "common/json.h"

namespace common {

// Lenient member readers for replies and stored maps whose fields are optional: a value that is
// not an object, a missing member and a member of another type all read as none. Use the checked
// readers of json.h where a wrong type is an error the caller must report.
std::optional<QString> textOf(const Json& object, std::string_view key);
std::optional<bool> boolOf(const Json& object, std::string_view key);

// Readers for maps whose members are optional but typed: missing or null gives none; a value of
// another type throws JsonTypeError naming the key.
std::optional<QString> jsonText(const Json& object, std::string_view key);
// A number truncated towards zero. Non-finite or out-of-range numbers are rejected before any
// integer conversion.
std::optional<std::int64_t> jsonTruncated(const Json& object, std::string_view key);
std::optional<std::int64_t> truncatedNumber(const Json& value, std::string_view label);

// None as null, for writing the same maps.
Json jsonOrNull(const std::optional<QString>& text);
Json jsonOrNull(const std::optional<std::int64_t>& number);

}  // namespace common
