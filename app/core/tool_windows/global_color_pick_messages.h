#pragma once

// "colorPicker.globalRequested", declared once beside its name: the colour wing answers it and the
// tool windows (the agent's among them) send it, so it sits below both. And
// "colorPicker.globalSamplePicked", with which the main window hands the picked sample back.
#include <QString>

#include <optional>

#include "app/core/annotation/color_sample.h"
#include "app/core/foundation/messaging/message.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "common/json.h"

namespace app {

// A global colour pick for the sender's window kind.
struct GlobalColorPickRequest {
  std::optional<QString> source;  // "aiAgentVisualColor" from the agent's pick
};

// Whether the pick began: a requester waits for the picked sample only after a start.
struct GlobalColorPickReply {
  bool readable = true;           // false: the answer was no map, which says nothing of a start
  std::optional<bool> accepted;   // only the literal false refuses
  std::optional<QString> reason;  // why it was refused
  bool refused() const { return readable && accepted == false; }
};

// The picked sample for the window that asked. A "sample" map that does not read as a sample keeps
// the reason in `unreadable`: the window refuses it in its answer, and an agent waiting for it hears why.
struct GlobalColorSamplePicked {
  std::optional<ColorSample> sample;
  std::optional<QString> unreadable;
  common::Json sampleMap;  // the "sample" map as sent; null when there is none
};
GlobalColorSamplePicked globalColorSamplePicked(const ColorSample& sample);

GlobalColorPickRequest decodeGlobalColorPickRequest(const common::Json& payload);
common::Json encodeGlobalColorPickRequest(const GlobalColorPickRequest& request);
GlobalColorPickReply decodeGlobalColorPickReply(const common::Json& reply);
common::Json encodeGlobalColorPickReply(const GlobalColorPickReply& reply);
GlobalColorSamplePicked decodeGlobalColorSamplePicked(const common::Json& payload);
common::Json encodeGlobalColorSamplePicked(const GlobalColorSamplePicked& picked);

inline constexpr Message<GlobalColorPickRequest, GlobalColorPickReply> kColorPickerGlobalRequestedMessage{
    kColorPickerGlobalRequested,
    {&decodeGlobalColorPickRequest, &encodeGlobalColorPickRequest},
    {&decodeGlobalColorPickReply, &encodeGlobalColorPickReply}};
inline constexpr Message<GlobalColorSamplePicked, NoReply> kColorPickerGlobalSamplePickedMessage{
    kColorPickerGlobalSamplePicked, {&decodeGlobalColorSamplePicked, &encodeGlobalColorSamplePicked}, kNoReply};

}  // namespace app
