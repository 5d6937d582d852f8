#include "app/shared/tool_session/tool_session_codec.h"

#include "app/core/foundation/values/tool_input_messages.h"

namespace app {

common::Json toJson(const ToolSessionSnapshot& snapshot) { return snapshot.moduleState; }

std::optional<ToolSessionSnapshot> toolSessionSnapshotFromJson(const common::Json& value) {
  if (!value.is_object()) return std::nullopt;
  return ToolSessionSnapshot{value};
}

ToolSessionSnapshot withTransfer(ToolSessionSnapshot snapshot, const ToolTransfer& transfer) {
  snapshot.moduleState["transfer"] = toJson(transfer);
  return snapshot;
}

}  // namespace app
