#pragma once

#include <optional>

#include "app/core/capture/capture_display_topology.h"
#include "common/json.h"

namespace app {

// The host's answer to "getCaptureDisplayTopology"; throws CaptureFormatError naming the field
// that is missing or wrong.
CaptureDisplayTopology decodeCaptureDisplayTopology(const common::Json& value);
// None when there is no answer or it is null; else the decoded answer.
std::optional<CaptureDisplayTopology> captureDisplayTopologyOfReply(const std::optional<common::Json>& reply);

}  // namespace app
