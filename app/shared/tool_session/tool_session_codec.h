#pragma once

#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "app/shared/tool_session/tool_session_snapshot.h"
#include "common/json.h"

namespace app {

// A tab's snapshot as the window's "snapshots" map holds it; only a map is a snapshot.
common::Json toJson(const ToolSessionSnapshot& snapshot);
std::optional<ToolSessionSnapshot> toolSessionSnapshotFromJson(const common::Json& value);

// The snapshot of a kind not part of the build with the last transfer it was given under "transfer".
ToolSessionSnapshot withTransfer(ToolSessionSnapshot snapshot, const ToolTransfer& transfer);

}  // namespace app
