#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace host {

// Kinds of the arguments of the app.inference channel; their members are read through
// common/json_fields.h, where a double never counts as an integer.
bool isIntegerValue(const common::Json* value);
bool isByteList(const common::Json* value);

}  // namespace host
