#pragma once

#include "common/json.h"

namespace app {

// The JSON Schema pieces the tools describe their arguments with.

// {"type": type} with an optional description.
common::Json schemaOf(const char* type, const char* description = nullptr);
// An object schema of these properties; "additionalProperties": false unless `open`.
common::Json objectSchema(common::Json properties, common::Json required = common::Json::array(), bool open = false);
// The parameters of a tool without arguments.
common::Json noArguments();

}  // namespace app
