#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"
#include "app/core/tool_windows/coordinator/capture_output.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_snapshot.h"

namespace app {

// What the capture controller uses of the tool-window coordinator around one capture. Every call
// runs on the main engine's loop. Calls to tool windows made here are bounded in time, so a hung
// tool window never holds a capture up; a window that does not answer counts as visible.
class ToolWindowCaptureCoordination {
 public:
  virtual ~ToolWindowCaptureCoordination() = default;

  // The tool window whose capture request is running, or none (hotkey, tray, plain bubble capture).
  virtual std::optional<DesktopWindowKind> captureRequester() const = 0;

  // Before the grab: hides the screenshot bubble and every visible, unpinned tool window, and
  // returns what it found so that restoreAfterCapture can bring it back.
  virtual QCoro::Task<ToolWindowCaptureSnapshot> prepareForCapture() = 0;
  // After the overlay was left (confirm, cancel or failure). The requester's window is left alone:
  // it returns through deliverCapturedInput or restoreCaptureRequester.
  virtual QCoro::Task<void> restoreAfterCapture(ToolWindowCaptureSnapshot snapshot) = 0;

  // A requested capture was cancelled or failed: tells the AI chat its capture is off, shows the
  // requester again and frees the capture gate (also when showing fails; the failure passes on).
  virtual QCoro::Task<void> restoreCaptureRequester() = 0;
  // Frees the gate at once after a failed start or confirm, and tells the AI chat without waiting.
  virtual void failCaptureRequest() = 0;

  // Hands a confirmed capture to the requester as a transfer and frees the gate; nothing without a
  // requester. `cropPath` is the crop file written for the capture. The AI chat gets the files
  // "<id>-original.png" and "<id>-result.png" (the original again without marks) instead.
  virtual QCoro::Task<void> deliverCapturedInput(QString cropPath, std::optional<double> endToEndMs,
                                                 CaptureOutput output) = 0;
  // Shows the transfer's target tool with it and frees the gate afterwards (dock hand-offs too).
  virtual QCoro::Task<void> openCapturedTransfer(ToolTransfer transfer) = 0;

  // A colour picked on the screen for a tool window: {"sample": sample} to that kind's window.
  virtual QCoro::Task<void> deliverGlobalColorSample(DesktopWindowKind kind, ColorSample sample) = 0;
  virtual QCoro::Task<void> restoreAfterGlobalColorPick(DesktopWindowKind kind) = 0;
};

}  // namespace app
