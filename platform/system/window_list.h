#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

#include "common/expected.h"

namespace platform::system {

class XConnection;

// Top-level windows as the window manager lists them (EWMH). Error codes: "noDisplay", and per
// request "activateFailed", "restackFailed", "noTopLevelWindow", "stackFailed", "setTransientFailed".
class WindowList {
 public:
  using WindowId = std::uint32_t;

  WindowList();
  ~WindowList();

  bool isValid() const;
  // _NET_CLIENT_LIST, in the manager's order (oldest first).
  QList<WindowId> clientWindows() const;
  // _NET_CLIENT_LIST_STACKING: bottom of the stack first.
  QList<WindowId> stackingOrder() const;
  // Asks the window manager to put `window` directly below `sibling` (_NET_RESTACK_WINDOW).
  common::Expected<void> restackBelow(WindowId window, WindowId sibling);
  // Puts `window`, one that no window manager handles (override-redirect), directly below the
  // top-level window that holds `sibling` (the frame a manager put around it, or `sibling` itself).
  common::Expected<void> stackUnmanagedBelow(WindowId window, WindowId sibling);
  // Makes `window` a transient of `parent` (WM_TRANSIENT_FOR), so the manager keeps it above its
  // parent in the parent's layer; parent 0 removes the property.
  common::Expected<void> setTransientFor(WindowId window, WindowId parent);
  // 0 when no window is active or the manager does not say.
  WindowId activeWindow() const;
  // Asks the window manager to raise and focus the window.
  common::Expected<void> activateWindow(WindowId window);
  QString title(WindowId window) const;
  // 0 when the window does not publish _NET_WM_PID.
  std::int64_t processId(WindowId window) const;
  // Frame-less geometry in root coordinates; empty when the window is gone.
  QRect geometry(WindowId window) const;

 private:
  QByteArray property(WindowId window, const char* name, std::uint32_t type) const;
  QList<WindowId> windowListProperty(const char* name) const;
  // The child of the root window that holds `window`; 0 when the window is gone.
  WindowId topLevelOf(WindowId window) const;
  // `failureCode` and `failure` when the request is refused.
  common::Expected<void> sendToManager(WindowId window, const char* type, const std::uint32_t (&data)[3],
                                       const char* failureCode, const QString& failure);

  std::unique_ptr<XConnection> x_;
};

}  // namespace platform::system
