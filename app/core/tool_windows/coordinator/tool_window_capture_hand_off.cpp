#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"

#include <QPointer>

#include "common/log.h"

namespace app {

QCoro::Task<std::optional<QString>> ToolWindowCaptureHandOff::requestFromToolWindow(DesktopWindowKind kind,
                                                                                    std::optional<QString> requesterTag) {
  if (!gate_.tryAcquire(kind)) co_return QStringLiteral("capture_in_progress");
  requesterTag_ = std::move(requesterTag);
  if (!toolWindowStarter_) {
    gate_.reset();
    co_return QStringLiteral("capture_handler_unavailable");
  }
  QPointer<ToolWindowCaptureHandOff> self(this);
  const ToolWindowStarter starter = toolWindowStarter_;  // a copy: the call outlives a replacement
  try {
    const bool started = co_await starter(kind);
    if (started) co_return std::nullopt;
  } catch (const std::exception& e) {
    common::debugLog("capture-request", QStringLiteral("handler failed: ") + QString::fromUtf8(e.what()));
  }
  if (self) gate_.reset();
  co_return QStringLiteral("capture_start_failed");
}

QCoro::Task<bool> ToolWindowCaptureHandOff::requestForBubble(DesktopWindowKind kind) {
  if (!gate_.tryAcquire(kind)) co_return false;
  requesterTag_.reset();
  if (!bubbleStarter_) {
    gate_.release(kind);
    co_return false;
  }
  QPointer<ToolWindowCaptureHandOff> self(this);
  const BubbleStarter starter = bubbleStarter_;
  bool started = false;
  try {
    started = co_await starter();
  } catch (...) {
    if (self) gate_.release(kind);
    throw;
  }
  if (self && !started) gate_.release(kind);
  co_return started;
}

QCoro::Task<void> ToolWindowCaptureHandOff::startFromBubble() {
  const BubbleStarter starter = bubbleStarter_;
  if (starter) co_await starter();
}

QCoro::Task<void> ToolWindowCaptureHandOff::startFromHotkey() {
  const HotkeyStarter starter = hotkeyStarter_;
  if (starter) co_await starter();
}

}  // namespace app
