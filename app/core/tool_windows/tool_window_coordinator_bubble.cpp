// The coordinator's side of the screenshot bubble: its switch and configuration, what the bubble
// asks for (restoring the tool window, an image, a capture for a tool), and whether the visible
// tool windows keep it hidden.
#include <QPointer>

#include "app/core/theme/theme_registry.h"
#include "app/core/tool_windows/tool_window_coordinator.h"
#include "common/log.h"

namespace app {

using common::Json;

QCoro::Task<void> ToolWindowCoordinator::setScreenshotBubbleEnabled(bool enabled) {
  if (!d_.bubble) co_return;
  d_.bubble->setEnabled(enabled);
  if (!enabled) preserveScreenshotBubble_ = false;
  co_await syncScreenshotBubble();
}

QCoro::Task<void> ToolWindowCoordinator::setScreenshotBubbleConfig(ScreenshotBubbleConfig config) {
  themeId_ = ThemeRegistry::resolve(config.themeId()).id;
  if (d_.bubble) co_await d_.bubble->setConfig(std::move(config));
}

QCoro::Task<void> ToolWindowCoordinator::hideScreenshotBubbleForSession() {
  preserveScreenshotBubble_ = false;
  if (!d_.bubble) co_return;
  d_.bubble->dismiss();
  co_await syncScreenshotBubble();
}

QCoro::Task<void> ToolWindowCoordinator::restorePrimaryWindowFromScreenshotBubble() {
  const ToolWindowGroup* primary = primary_.groupId ? group(*primary_.groupId) : nullptr;
  if (!primary) co_return;
  co_await show(primary->activeTab().kind, Json::object(), true);
}

QCoro::Task<void> ToolWindowCoordinator::openImageFromScreenshotBubble(ToolInput input) {
  const ToolWindowGroup* primary = primary_.groupId ? group(*primary_.groupId) : nullptr;
  ToolTransfer transfer;
  transfer.transferId = QString::number(d_.clock->wallMicros());
  transfer.target = imageTargetFor(primary);
  transfer.input = std::move(input);
  transfer.sourceLabel = QStringLiteral("选择图片");
  const DesktopWindowKind target = transfer.target;
  Json payload = Json::object();
  payload["transfer"] = transfer.toJson();
  co_await show(target, std::move(payload), true);
}

QCoro::Task<bool> ToolWindowCoordinator::requestScreenshotBubbleCapture(DesktopWindowKind kind) {
  if (!gate_.tryAcquire(kind)) co_return false;
  if (!hooks_.bubbleCaptureHandler) {
    gate_.release(kind);
    co_return false;
  }
  QPointer<ToolWindowCoordinator> self(this);
  bool started = false;
  try {
    started = co_await hooks_.bubbleCaptureHandler();
  } catch (...) {
    if (self) gate_.release(kind);
    throw;
  }
  if (self && !started) gate_.release(kind);
  co_return started;
}

QCoro::Task<bool> ToolWindowCoordinator::toolWindowsHideScreenshotBubble() {
  if (preserveScreenshotBubble_) co_return false;
  QPointer<ToolWindowCoordinator> self(this);
  const auto groups = groups_;
  for (const auto& [groupId, current] : groups) {
    const auto window = groupWindow(groupId);
    if (!window) continue;
    if (co_await groupVisibility(*window, current.activeTab().kind)) co_return true;
    if (!self) co_return false;
  }
  const auto standalone = windowsByKind_;
  for (const auto& [kind, window] : standalone) {
    if (groupIdByKind_.count(kind)) continue;
    if (co_await groupVisibility(window, kind)) co_return true;
    if (!self) co_return false;
  }
  co_return false;
}

}  // namespace app
