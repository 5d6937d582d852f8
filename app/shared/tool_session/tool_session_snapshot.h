#pragma once

#include "common/json.h"

namespace app {

// The session of one tool tab as it travels between windows: the map the tool's own codec writes
// and reads back. The window keeps and passes it on without reading it.
struct ToolSessionSnapshot {
  common::Json moduleState = common::Json::object();
};

}  // namespace app
