#pragma once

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

}  // namespace common
