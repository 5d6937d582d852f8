// The coordinator's side of the screenshot bubble: its switch and configuration, what the bubble
// asks for (restoring the tool window, an image, a capture for a tool), and whether the visible
// tool windows keep it hidden.
#include <QPointer>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"

namespace app {

using common::Json;

void ToolWindowCoordinator::addBubbleMessages() {
  MessageRegistry& r = *bubbleMessages_;
  r.add(kScreenshotBubbleReadyMessage, [this]() -> QCoro::Task<void> {
    if (d_.bubble) d_.bubble->handleReady();
    co_return;
  });
  r.add(kScreenshotBubbleHideRequestedMessage, [this]() { return hideScreenshotBubbleForSession(); });
  // Every other bubble call keeps the bubble shown while tool windows are visible.
  r.add(kScreenshotBubbleCaptureRequestedMessage, [this]() {
    preserveScreenshotBubble_ = true;
    return capture_->startFromBubble();
  });
  r.add(kScreenshotBubbleRestoreRequestedMessage, [this]() {
    preserveScreenshotBubble_ = true;
    return restorePrimaryWindowFromScreenshotBubble();
  });
  r.add(kScreenshotBubbleActionRequestedMessage, [this](ScreenshotBubbleActionRequest request) {
    preserveScreenshotBubble_ = true;
    return runScreenshotBubbleAction(request.action);
  });
  // The image choice is the root's (a file dialog); until it adds the name only the flag is set.
  r.reserve(kScreenshotBubbleImageRequested, [this](MessageContext) -> QCoro::Task<Json> {
    preserveScreenshotBubble_ = true;
    co_return Json();
  });
  r.wrap(kScreenshotBubbleImageRequested, [this](MessageContext call, MessageRegistry::Handler next) -> QCoro::Task<Json> {
    preserveScreenshotBubble_ = true;
    co_await next(std::move(call));
    co_return Json();
  });
}

QCoro::Task<void> ToolWindowCoordinator::runScreenshotBubbleAction(std::optional<ScreenshotBubbleAction> action) {
  if (!action) co_return;
  using A = ScreenshotBubbleAction;
  switch (*action) {
    case A::capture: co_await capture_->startFromBubble(); co_return;
    case A::selectImage: {
      MessageContext call;
      call.method = kScreenshotBubbleImageRequested.toQString();
      co_await bubbleMessages_->dispatch(std::move(call));
      co_return;
    }
    case A::translation: co_await show(DesktopWindowKind::translation, true); co_return;
    case A::aiChat: co_await show(DesktopWindowKind::aiChat, true); co_return;
    case A::annotationEditor: co_await show(DesktopWindowKind::annotationEditor, true); co_return;
    case A::history: co_await show(DesktopWindowKind::history, true); co_return;
    case A::captureOcr: co_await capture_->requestForBubble(DesktopWindowKind::ocr); co_return;
    case A::captureAiChat: co_await capture_->requestForBubble(DesktopWindowKind::aiChat); co_return;
    case A::captureTranslation: co_await capture_->requestForBubble(DesktopWindowKind::translation); co_return;
    case A::captureAnnotationEditor: co_await capture_->requestForBubble(DesktopWindowKind::annotationEditor); co_return;
  }
}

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
  co_await show(primary->activeTab().kind, true);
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
  payload["transfer"] = toJson(transfer);
  co_await ToolWindowCoordinatorMessages::show(*this, target, std::move(payload), true);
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
