#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace host {

// Readers for the arguments of the app.inference channel. A value of the wrong type reads as
// missing and the default applies; a double never counts as an integer.

// The member `key` of `arguments`, or nullptr when `arguments` is not a map or has no such key.
const common::Json* findArgument(const common::Json& arguments, std::string_view key);

bool isIntegerValue(const common::Json* value);
bool isByteList(const common::Json* value);

std::int64_t readIntArgument(const common::Json& arguments, std::string_view key, std::int64_t fallback = 0);
double readDoubleArgument(const common::Json& arguments, std::string_view key, double fallback = 0.0);
std::string readStringArgument(const common::Json& arguments, std::string_view key);

}  // namespace host
