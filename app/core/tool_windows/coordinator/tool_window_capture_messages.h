#pragma once

#include <QString>

#include <optional>

#include "app/core/capture/capture_display_topology.h"
#include "common/json.h"

namespace app {

class MessageRegistry;
class ToolWindowCaptureHandOff;

// "toolWindow.requestCapture": a group window names its group, the agent its source and the tag
// its own capture carries back; a plain tool window sends nothing.
struct ToolWindowCaptureRequest {
  std::optional<QString> groupId;
  std::optional<QString> source;
  std::optional<QString> requesterTag;  // under "agentCaptureId"; a blank one reads as none
};
// Accepted, or refused for `reason`. A reply that is no map, or whose "accepted" is no flag, reads
// as refused for "capture_response_missing" or "capture_response_invalid"; a refusal without a
// usable reason as "capture_rejected".
struct ToolWindowCaptureReply {
  bool accepted = true;
  QString reason;
};

ToolWindowCaptureRequest decodeToolWindowCaptureRequest(const common::Json& payload);
common::Json encodeToolWindowCaptureRequest(const ToolWindowCaptureRequest& request);
ToolWindowCaptureReply decodeToolWindowCaptureReply(const common::Json& reply);
// {"accepted": true}, or {"accepted": false, "reason"}.
common::Json encodeToolWindowCaptureReply(const ToolWindowCaptureReply& reply);

// The reply of "toolWindow.captureDisplayTopologyRequested": the host's display topology as the
// host answered it (`wireMap`, what the reply encodes as). Where the reply arrives the topology is
// read from it: none for a null answer, else CaptureFormatError naming the field that is wrong.
struct CaptureDisplayTopologyReply {
  std::optional<CaptureDisplayTopology> topology;
  common::Json wireMap;
};
// The main window's answer: the host's map, passed on unread.
CaptureDisplayTopologyReply captureDisplayTopologyAnswer(common::Json hostAnswer);
CaptureDisplayTopologyReply decodeCaptureDisplayTopologyReply(const common::Json& reply);
common::Json encodeCaptureDisplayTopologyReply(const CaptureDisplayTopologyReply& reply);

// "toolWindow.requestCapture" from the sender's kind through the hand-off.
void addToolWindowCaptureMessages(MessageRegistry& registry, ToolWindowCaptureHandOff& handOff);

// Returns when accepted, else throws ToolWindowCaptureRejected with the reply's reason.
void throwIfToolWindowCaptureRejected(const ToolWindowCaptureReply& reply);

}  // namespace app
