#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json.h"

namespace app {

// A member, or nullptr when the object lacks it (or is no object).
const common::Json* catalogMember(const common::Json& object, std::string_view key);
// The value written as text: "" for an absent or null value, a number as its decimal digits, a
// boolean as true/false; then trimmed.
QString catalogText(const common::Json* value);
inline QString catalogText(const common::Json& object, std::string_view key) {
  return catalogText(catalogMember(object, key));
}
// A number's integer part, or the integer its text parses to; none when below 1 or unreadable.
std::optional<std::int64_t> catalogPositiveInt(const common::Json* value);

}  // namespace app
