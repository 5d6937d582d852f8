#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_request_gate.h"

namespace app {

// Where a capture asked for by a tool window, the screenshot bubble or the global hotkey is handed
// to the capture controller, behind the one capture request gate. The root state gives the starters
// once the controller exists; until then every request is refused as the starter's absence says.
class ToolWindowCaptureHandOff : public QObject {
 public:
  static constexpr const char* kRequesterTagKey = "agentCaptureId";

  // True when the capture overlay began.
  using ToolWindowStarter = std::function<QCoro::Task<bool>(DesktopWindowKind)>;
  using BubbleStarter = std::function<QCoro::Task<bool>()>;
  using HotkeyStarter = std::function<QCoro::Task<void>()>;

  ToolWindowCaptureRequestGate& gate() { return gate_; }
  const ToolWindowCaptureRequestGate& gate() const { return gate_; }

  void setToolWindowStarter(ToolWindowStarter starter) { toolWindowStarter_ = std::move(starter); }
  void setBubbleStarter(BubbleStarter starter) { bubbleStarter_ = std::move(starter); }
  void setHotkeyStarter(HotkeyStarter starter) { hotkeyStarter_ = std::move(starter); }

  // None when the capture began, else the reason it was refused ("capture_in_progress",
  // "capture_handler_unavailable", "capture_start_failed"); the gate is released unless it began.
  // A requester that waits for its own capture names it with a tag (under kRequesterTagKey in the
  // request's payload), which the confirmed transfer carries back in its module payload.
  QCoro::Task<std::optional<QString>> requestFromToolWindow(DesktopWindowKind kind,
                                                            std::optional<QString> requesterTag = std::nullopt);
  // The tag of the capture that holds the gate, if its requester gave one.
  const std::optional<QString>& requesterTag() const { return requesterTag_; }
  // A bubble capture on behalf of `kind` behind the gate; false when busy or not started.
  QCoro::Task<bool> requestForBubble(DesktopWindowKind kind);
  // The bubble's own capture button: no requester, the result is not used.
  QCoro::Task<void> startFromBubble();
  QCoro::Task<void> startFromHotkey();

 private:
  ToolWindowCaptureRequestGate gate_;
  std::optional<QString> requesterTag_;
  ToolWindowStarter toolWindowStarter_;
  BubbleStarter bubbleStarter_;
  HotkeyStarter hotkeyStarter_;
};

}  // namespace app
