#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "common/json.h"

namespace app {

// The value written as text: "" for an absent or null value, a number as its decimal digits, a
// boolean as true/false; then trimmed.
QString catalogText(const common::Json* value);
// A number's integer part, or the integer its text parses to; none when below 1 or unreadable.
std::optional<std::int64_t> catalogPositiveInt(const common::Json* value);

}  // namespace app
