#pragma once

#include "app/core/tool_windows/coordinator/tool_window_capture_coordination.h"

namespace app {

// The controller's coordination when no coordinator is installed: no tool window is in the way and
// nobody waits for the capture.
class IdleCaptureCoordination : public ToolWindowCaptureCoordination {
 public:
  std::optional<DesktopWindowKind> captureRequester() const override { return std::nullopt; }
  QCoro::Task<ToolWindowCaptureSnapshot> prepareForCapture() override { co_return ToolWindowCaptureSnapshot{}; }
  QCoro::Task<void> restoreAfterCapture(ToolWindowCaptureSnapshot) override { co_return; }
  QCoro::Task<void> restoreCaptureRequester() override { co_return; }
  void failCaptureRequest() override {}
  QCoro::Task<void> deliverCapturedInput(QString, std::optional<double>, CaptureOutput) override { co_return; }
  QCoro::Task<void> openCapturedTransfer(ToolTransfer) override { co_return; }
  QCoro::Task<void> deliverGlobalColorSample(DesktopWindowKind, ColorSample) override { co_return; }
  QCoro::Task<void> restoreAfterGlobalColorPick(DesktopWindowKind) override { co_return; }
};

}  // namespace app
