#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include "common/json.h"

namespace app {

// Lenient readers of the history map forms: missing or null gives nullopt; a value of another type
// throws common::JsonTypeError naming the key.
std::optional<QString> jsonText(const common::Json& object, std::string_view key);
// A number truncated towards zero. Non-finite or out-of-range numbers are rejected before any
// integer conversion.
std::optional<std::int64_t> jsonTruncated(const common::Json& object, std::string_view key);
std::optional<std::int64_t> truncatedNumber(const common::Json& value, std::string_view label);

common::Json jsonOrNull(const std::optional<QString>& text);
common::Json jsonOrNull(const std::optional<std::int64_t>& number);

}  // namespace app
