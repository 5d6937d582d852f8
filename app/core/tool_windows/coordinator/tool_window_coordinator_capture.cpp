// The coordinator around a capture: hiding and bringing back tool windows, the requester, and the
// delivery of the confirmed capture or of a picked colour.
#include <QPointer>

#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/log.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace app {

using common::Json;

namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

const QString kLegacyPrefix = QStringLiteral("legacy:");

}  // namespace

// Calls to tool windows made while this lives are bounded in time.
class BoundedCalls {
 public:
  explicit BoundedCalls(int& counter) : counter_(counter) { ++counter_; }
  ~BoundedCalls() { --counter_; }
  BoundedCalls(const BoundedCalls&) = delete;
  BoundedCalls& operator=(const BoundedCalls&) = delete;

 private:
  int& counter_;
};

bool ToolWindowCoordinator::isPinnedForTesting(DesktopWindowKind kind) const {
  if (const auto groupId = groupIdByKind_.find(kind); groupId != groupIdByKind_.end()) {
    if (const ToolWindowGroup* known = group(groupId->second)) return known->pinned();
  }
  if (const auto standalone = standalonePinned_.find(kind); standalone != standalonePinned_.end()) return standalone->second;
  return pinnedStandaloneKinds_.count(kind) > 0;
}

QCoro::Task<ToolWindowCaptureSnapshot> ToolWindowCoordinator::prepareForCapture() {
  BoundedCalls bounded(boundedCalls_);
  ToolWindowCaptureSnapshot snapshot;
  snapshot.bubbleWasVisible = d_.bubble && d_.bubble->isShowing();
  hideScreenshotBubble();
  const auto groups = groups_;
  for (const auto& [groupId, current] : groups) {
    const auto window = groupWindow(groupId);
    if (!window) continue;
    const DesktopWindowKind kind = current.activeTab().kind;
    const bool visible = co_await groupVisibility(*window, kind);
    snapshot.entries.push_back({groupId, kind, visible, current.pinned()});
    // Pinned ones too: tool windows start pinned, and one left up would be in the frozen desktop
    // and over the overlay, taking its clicks.
    if (visible) co_await hideGroupWindow(*window, kind);
  }
  const auto standalone = windowsByKind_;
  for (const auto& [kind, window] : standalone) {
    if (groupIdByKind_.count(kind)) continue;
    const bool visible = co_await groupVisibility(window, kind);
    const bool pinned = isPinnedForTesting(kind);
    snapshot.entries.push_back({kLegacyPrefix + desktopWindowKindName(kind), kind, visible, pinned});
    if (visible) (void)d_.windows->hide(window);
  }
  co_return snapshot;
}

QCoro::Task<void> ToolWindowCoordinator::restoreAfterCapture(ToolWindowCaptureSnapshot snapshot) {
  BoundedCalls bounded(boundedCalls_);
  const std::optional<DesktopWindowKind> requester = capture_->gate().requester();
  for (const ToolWindowCaptureEntry& entry : snapshot.entries) {
    if (entry.kind == requester) continue;
    if (entry.id.startsWith(kLegacyPrefix)) {
      const auto window = windowsByKind_.find(entry.kind);
      if (window == windowsByKind_.end()) continue;
      if (!entry.visible) {
        (void)d_.windows->hide(window->second);
      } else {
        (void)d_.windows->show(window->second);
      }
      continue;
    }
    const ToolWindowGroup* current = group(entry.id);
    const auto window = groupWindow(entry.id);
    if (!current || !window) continue;
    const DesktopWindowKind kind = current->activeTab().kind;
    // Presenting a group also sets its pin.
    if (!entry.visible) {
      co_await hideGroupWindow(*window, kind);
    } else {
      co_await presentGroupWindow(*window, kind);
    }
  }
  if (snapshot.bubbleWasVisible) co_await syncScreenshotBubble();
}

QCoro::Task<void> ToolWindowCoordinator::notifyCaptureCancelled(std::optional<DesktopWindowKind> kind) {
  if (kind != DesktopWindowKind::aiChat) co_return;
  try {
    BoundedCalls bounded(boundedCalls_);
    QCoro::Task<NoReply> telling = ToolWindowCoordinatorMessages::lineToKind(*this, DesktopWindowKind::aiChat)
                                       .send(kToolWindowCaptureCancelledMessage,
                                             ToolWindowCaptureCancelled{QStringLiteral("capture_cancelled")}, QString());
    co_await std::move(telling);
  } catch (const std::exception& e) {
    common::debugLog("capture-request", QStringLiteral("cancellation notification failed: ") + describe(e));
  }
}

QCoro::Task<void> ToolWindowCoordinator::completeCaptureTransaction(std::function<QCoro::Task<void>()> action) {
  co_await capture_->gate().complete(std::move(action));
}

QCoro::Task<void> ToolWindowCoordinator::restoreCaptureRequester() {
  const std::optional<DesktopWindowKind> requester = capture_->gate().requester();
  co_await notifyCaptureCancelled(requester);
  // Built before the wait: this compiler mishandles temporaries converted inside a co_await.
  std::function<QCoro::Task<void>()> showRequester = [this, requester]() -> QCoro::Task<void> {
    if (!requester) co_return;
    BoundedCalls bounded(boundedCalls_);
    co_await show(*requester, preserveScreenshotBubble_);
  };
  co_await completeCaptureTransaction(std::move(showRequester));
}

void ToolWindowCoordinator::failCaptureRequest() {
  const std::optional<DesktopWindowKind> requester = capture_->gate().requester();
  capture_->gate().reset();
  notifyCaptureCancelled(requester);
}

QCoro::Task<void> ToolWindowCoordinator::deliverCapturedInput(QString cropPath, std::optional<double> endToEndMs,
                                                              CaptureOutput output) {
  const std::optional<DesktopWindowKind> requester = capture_->gate().requester();
  if (!requester) co_return;
  Json modulePayload = Json::object();
  QString imagePath = cropPath;
  if (*requester == DesktopWindowKind::aiChat) {
    const QString original = d_.savePng(output.cropPng, output.id + QStringLiteral("-original.png"));
    const QString result = output.marks.empty() ? original : d_.savePng(output.resultPng, output.id + QStringLiteral("-result.png"));
    modulePayload["originalPath"] = original.toStdString();
    modulePayload["resultPath"] = result.toStdString();
    if (const auto& tag = capture_->requesterTag()) modulePayload[ToolWindowCaptureHandOff::kRequesterTagKey] = tag->toStdString();
    imagePath = original;
  }
  ToolTransferCodec::CaptureOptions options;
  options.modulePayload = std::move(modulePayload);
  options.captureEndToEndMs = endToEndMs;
  ToolTransfer transfer = ToolTransferCodec::fromCapture(*requester, imagePath, output.pixelWidth, output.pixelHeight,
                                                         std::move(options), *d_.clock);
  co_await openCapturedTransfer(std::move(transfer));
}

QCoro::Task<void> ToolWindowCoordinator::openCapturedTransfer(ToolTransfer transfer) {
  Json payload = {{"transfer", toJson(transfer)}, {"modulePayload", transfer.modulePayload}};
  for (const char* key : {"dockRequestId", "parentRequestId", "translationRequestId"}) {
    const auto value = transfer.modulePayload.find(key);
    if (value != transfer.modulePayload.end() && value->is_string()) payload[key] = *value;
  }
  const DesktopWindowKind target = transfer.target;
  common::debugLog("tool-window", QStringLiteral("captured transfer: ") + QString::fromStdString(common::writeJson(payload)));
  std::function<QCoro::Task<void>()> showTarget = [this, target, payload]() -> QCoro::Task<void> {
    co_await ToolWindowCoordinatorMessages::show(*this, target, payload, preserveScreenshotBubble_);
  };
  co_await completeCaptureTransaction(std::move(showTarget));
}

DesktopWindowKind ToolWindowCoordinator::imageTargetFor(const ToolWindowGroup* target) {
  if (!target) return DesktopWindowKind::ocr;
  auto takesImages = [](DesktopWindowKind kind) {
    return kind != DesktopWindowKind::colorPalette && kind != DesktopWindowKind::history;
  };
  if (takesImages(target->activeTab().kind)) return target->activeTab().kind;
  for (const ToolTabRef& tab : target->tabs()) {
    if (takesImages(tab.kind)) return tab.kind;
  }
  return DesktopWindowKind::ocr;
}

QCoro::Task<void> ToolWindowCoordinator::deliverGlobalColorSample(DesktopWindowKind kind, ColorSample sample) {
  std::optional<QString> window;
  if (const auto groupId = groupIdByKind_.find(kind); groupId != groupIdByKind_.end()) {
    window = groupWindow(groupId->second);
  } else if (const auto standalone = windowsByKind_.find(kind); standalone != windowsByKind_.end()) {
    window = standalone->second;
  }
  if (!window) co_return;
  QCoro::Task<NoReply> handing = ToolWindowCoordinatorMessages::lineTo(*this, *window, kind)
                                     .send(kColorPickerGlobalSamplePickedMessage, globalColorSamplePicked(sample), codec_.timeId());
  co_await std::move(handing);
}

QCoro::Task<void> ToolWindowCoordinator::restoreAfterGlobalColorPick(DesktopWindowKind kind) {
  if (const auto groupId = groupIdByKind_.find(kind); groupId != groupIdByKind_.end()) {
    const ToolWindowGroup* current = group(groupId->second);
    const auto window = groupWindow(groupId->second);
    if (current && window) co_await presentGroupWindow(*window, current->activeTab().kind);
    co_return;
  }
  if (const auto standalone = windowsByKind_.find(kind); standalone != windowsByKind_.end()) (void)d_.windows->show(standalone->second);
}

QCoro::Task<void> ToolWindowCoordinator::restoreAgentWindowAfterCancel(DesktopWindowKind kind) {
  const auto groupId = groupIdByKind_.find(kind);
  const auto chatGroupId = groupIdByKind_.find(DesktopWindowKind::aiChat);
  if (groupId != groupIdByKind_.end() && chatGroupId != groupIdByKind_.end() && groupId->second == chatGroupId->second) {
    const ToolWindowGroup* shared = group(groupId->second);
    const ToolTabRef* chatTab = nullptr;
    if (shared) {
      for (const ToolTabRef& tab : shared->tabs()) {
        if (tab.kind == DesktopWindowKind::aiChat && !chatTab) chatTab = &tab;
      }
    }
    if (chatTab) {
      const QString sharedId = shared->id();
      const QString tabId = chatTab->id;
      co_await activate(sharedId, tabId);
      co_await show(DesktopWindowKind::aiChat);
      co_return;
    }
  }
  co_await hide(kind);
}

}  // namespace app
