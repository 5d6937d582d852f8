#pragma once

#include <QString>

#include <vector>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

// One window's state before a capture: the group id (or "legacy:" + kind name for a standalone
// window), its active kind then, and whether it was visible and pinned.
struct ToolWindowCaptureEntry {
  QString id;
  DesktopWindowKind kind = DesktopWindowKind::ocr;
  bool visible = false;
  bool pinned = false;
};

// What prepareForCapture hid and how to bring it back; kept by the capture controller until it
// hands it to restoreAfterCapture.
struct ToolWindowCaptureSnapshot {
  std::vector<ToolWindowCaptureEntry> entries;  // groups in registry order, then standalone windows
  bool bubbleWasVisible = false;
};

}  // namespace app
