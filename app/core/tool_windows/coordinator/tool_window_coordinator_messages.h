#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "common/json.h"

namespace app {

class MessageRegistry;
class ToolWindowCoordinator;
struct MessageContext;

// What the coordinator sends and answers with a payload of the caller's or of a tool window's:
// shows and calls with a payload, broadcasts, the theme, the tools' tab states and the one handler
// of calls on the main window. Every call runs on the main engine's loop.
struct ToolWindowCoordinatorMessages {
  // Shows the kind's tab (creating group and window as needed) with `payload` as its transfer;
  // returns the window id. Fails when the window does not start or does not become visible.
  static QCoro::Task<QString> show(ToolWindowCoordinator& coordinator, DesktopWindowKind kind, common::Json payload,
                                   bool preserveScreenshotBubble = false);
  // Sends one enveloped message to the kind's window (created hidden when needed); its reply.
  static QCoro::Task<common::Json> invoke(ToolWindowCoordinator& coordinator, DesktopWindowKind kind, MessageName method,
                                          common::Json payload = common::Json::object());
  // Sends `name` with `payload` to every group window with a tab of `tab`, as from that kind (the
  // history's changes, the model status of OCR and translation); completes when every send has,
  // a failed one is logged. The capture path starts a history broadcast without waiting.
  static QCoro::Task<void> broadcast(ToolWindowCoordinator& coordinator, MessageName name, common::Json payload,
                                     DesktopWindowKind tab, const char* logLabel);
  // Stores the theme payload (the id resolved to a known theme) and sends it to every tool window.
  static QCoro::Task<void> setTheme(ToolWindowCoordinator& coordinator, common::Json themePayload);
  // The one handler of calls on the main window: bare bubble names, else the envelope's method
  // through the registry; the reply, or a ChannelError with its code.
  static QCoro::Task<common::Json> dispatch(ToolWindowCoordinator& coordinator, QString method, common::Json arguments);
  // The state a closed tab's tool left, kept for the tab's next start; none when none is kept.
  static const common::Json* retainedModuleState(const ToolWindowCoordinator& coordinator, DesktopWindowKind kind);

  // Sends one envelope and gives the reply; a failed call throws ChannelError. While a capture
  // hides or restores windows, each call is bounded and throws common::TimeoutError past it.
  // The message is read before the first wait, so a bounded caller may leave before the reply.
  static QCoro::Task<common::Json> send(ToolWindowCoordinator& coordinator, QString window, const ToolWindowMessage& message);
  // The typed line to `window` through send(), in envelopes of `kind` with the request id given.
  static MessageLine lineTo(ToolWindowCoordinator& coordinator, QString window, DesktopWindowKind kind);
  // The typed line to the kind's window through invoke() (which makes the request id).
  static MessageLine lineToKind(ToolWindowCoordinator& coordinator, DesktopWindowKind kind);
  // The states the tools of `tabIds` (tabs of the window, the first naming their kind) give, by
  // tab id; a tab whose tool gave none is missing.
  static QCoro::Task<std::map<QString, common::Json>> snapshot(ToolWindowCoordinator& coordinator, QString window,
                                                               std::vector<QString> tabIds);
  // An enveloped call, decoded and answered through the coordinator's registry.
  static QCoro::Task<common::Json> dispatchEnvelope(ToolWindowCoordinator& coordinator, MessageContext bare);
  // A name nobody added: the kind's delegate answers it.
  static QCoro::Task<common::Json> dispatchToDelegate(ToolWindowCoordinator& coordinator, MessageContext call);
};

// "toolWindow.captureDisplayTopologyRequested": the host's display topology, read by `read`; fails
// "CAPTURE_MONITOR_FAILED" without it (also the name's answer until this adds it).
void addCaptureDisplayTopologyMessage(MessageRegistry& registry, std::function<QCoro::Task<common::Json>()> read);

}  // namespace app
