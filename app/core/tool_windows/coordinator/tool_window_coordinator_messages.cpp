// The coordinator's own messages: group windows, tabs, pins and moves, and the calls it forwards
// to a tool window. Every other name is added by its service; the rest reach the kind's delegate.
#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/messaging/message_registry.h"
#include "app/core/history/history_message_names.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

using common::boolOf;
using common::textOf;

namespace {

[[noreturn]] void fail(const char* code, const QString& message = {}) { throw ChannelError(QString::fromLatin1(code), message); }

DesktopWindowKind kindOf(const MessageContext& call) {
  return desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr);
}

}  // namespace

ToolWindowMessage ToolWindowCoordinator::messageOf(const MessageContext& call) {
  ToolWindowMessage message;
  message.requestId = call.requestId;
  message.kind = kindOf(call);
  message.method = call.method;
  message.payload = call.payload;
  return message;
}

// The bubble's bare names come before any decoding: a name the bubble does not know reaches
// dispatchEnvelope as the bubble registry's unknown name.
QCoro::Task<Json> ToolWindowCoordinator::dispatch(QString method, Json arguments) {
  MessageContext call;
  call.method = std::move(method);
  call.payload = std::move(arguments);
  co_return co_await bubbleMessages_->dispatch(std::move(call));
}

QCoro::Task<Json> ToolWindowCoordinator::dispatchEnvelope(MessageContext bare) {
  ToolWindowMessage message = ToolWindowMessageCodec::decode(bare.method, bare.payload);
  if (message.protocolVersion != 1) fail("UNSUPPORTED_TOOL_WINDOW_PROTOCOL");
  MessageContext call;
  call.kind = desktopWindowKindName(message.kind);
  call.requestId = std::move(message.requestId);
  call.method = std::move(message.method);
  call.payload = std::move(message.payload);
  co_return co_await messages_->dispatch(std::move(call));
}

QCoro::Task<Json> ToolWindowCoordinator::dispatchToDelegate(MessageContext call) {
  const auto delegate = delegates_.find(kindOf(call));
  if (delegate == delegates_.end() || !delegate->second) fail("TOOL_WINDOW_DELEGATE_NOT_FOUND");
  co_return co_await delegate->second->handle(messageOf(call));
}

void ToolWindowCoordinator::addOwnMessages() {
  MessageRegistry& r = *messages_;
  const auto none = [](auto action) {
    return [action](MessageContext call) -> QCoro::Task<Json> {
      co_await action(std::move(call));
      co_return Json();
    };
  };

  // Group windows and their tabs.
  r.add(kToolWindowGroupReady, [this](MessageContext call) -> QCoro::Task<Json> {
    handleGroupReady(messageOf(call));
    co_return Json();
  });
  r.add(kToolWindowGroupInitFailed, [this](MessageContext call) -> QCoro::Task<Json> {
    handleGroupInitializationFailure(messageOf(call));
    co_return Json();
  });
  r.add(kToolWindowGroupActivateRequested, none([this](MessageContext call) {
          return activate(common::readText(call.payload, "groupId"), common::readText(call.payload, "tabId"));
        }));
  r.add(kToolWindowGroupCloseTabRequested, none([this](MessageContext call) {
          return closeTab(common::readText(call.payload, "groupId"), common::readText(call.payload, "tabId"));
        }));
  r.add(kToolWindowGroupTabsReordered, [this](MessageContext call) -> QCoro::Task<Json> {
    const Json& p = call.payload;
    const auto groupId = textOf(p, "groupId");
    if (groupId && p.contains("tabIds") && p["tabIds"].is_array())
      co_await reorderTabs(*groupId, common::textElements(p, "tabIds"));
    co_return Json();
  });
  r.add(kToolWindowGroupDetachRequested, none([this](MessageContext call) {
          const QString groupId = common::readText(call.payload, "groupId");
          const QString tabId = common::readText(call.payload, "tabId");
          common::readDouble(call.payload, "x");
          common::readDouble(call.payload, "y");
          return detach(groupId, tabId);
        }));
  r.add(kToolWindowGroupBoundsChanged,
        none([this](MessageContext call) { return updateBounds(std::move(call.payload)); }));
  r.add(kToolWindowGroupMovePhase,
        none([this](MessageContext call) { return handleMovePhase(std::move(call.payload)); }));
  r.add(kToolWindowReady, [this](MessageContext call) -> QCoro::Task<Json> {
    const DesktopWindowKind kind = kindOf(call);
    if (const auto pinned = boolOf(call.payload, "pinned")) setLegacyPinned(kind, *pinned);
    if (const auto window = windowsByKind_.find(kind); window != windowsByKind_.end())
      sendAppearanceDetached(window->second, kind);
    co_return Json();
  });
  r.add(kToolWindowPinChanged, [this](MessageContext call) -> QCoro::Task<Json> {
    if (pinChanged(messageOf(call))) co_await saveGroups();
    co_return Json();
  });
  r.add(kToolWindowTabPinChanged, [this](MessageContext call) -> QCoro::Task<Json> {
    const auto groupId = textOf(call.payload, "groupId");
    const auto tabId = textOf(call.payload, "tabId");
    const auto pinned = boolOf(call.payload, "pinned");
    if (groupId && tabId && pinned) co_await setTabPinned(*groupId, *tabId, *pinned);
    co_return Json();
  });
  r.add(kToolWindowHidden, none([this](MessageContext) { return syncScreenshotBubble(); }));
  r.reserve(kToolWindowOpenTarget, [](MessageContext call) -> QCoro::Task<Json> {
    requireToolTransfer(call);
    fail("TOOL_TARGET_OPENER_UNAVAILABLE");
    co_return Json();
  });
  r.add(kToolWindowCaptureDisplayTopologyRequested, [this](MessageContext) -> QCoro::Task<Json> {
    if (!d_.captureDisplayTopology) fail("CAPTURE_MONITOR_FAILED", QStringLiteral("Unable to get the virtual desktop bounds."));
    co_return co_await d_.captureDisplayTopology();
  });

  // Calls forwarded to a tool window under their own name: the annotation editor's (some show it
  // first), the history search (shown first) and the agents' results for the AI chat.
  const auto forward = [this, &r](MessageName name, DesktopWindowKind target, bool showFirst) {
    r.add(name, [this, name, target, showFirst](MessageContext call) -> QCoro::Task<Json> {
      if (showFirst) co_await show(target);
      co_return co_await invoke(target, name, std::move(call.payload));
    });
  };
  for (MessageName name : {kAnnotationEditorSelectTool, kAnnotationEditorInspect, kAnnotationEditorSetColor,
                           kAnnotationEditorExportRequested})
    forward(name, DesktopWindowKind::annotationEditor, false);
  for (MessageName name : {kAnnotationEditorAddMark, kAnnotationEditorSetSequence, kAnnotationEditorUpdateText,
                           kAnnotationEditorSaveHistory, kAnnotationEditorLoadImage})
    forward(name, DesktopWindowKind::annotationEditor, true);
  forward(kHistorySearchRequested, DesktopWindowKind::history, true);
  forward(kAgentTranslationResult, DesktopWindowKind::aiChat, false);
  forward(kAgentOcrResult, DesktopWindowKind::aiChat, false);
}

void ToolWindowCoordinator::requireToolTransfer(const MessageContext& call) {
  if (!ToolTransfer::fromJson(call.payload.value("transfer", Json())))
    fail("INVALID_TOOL_TRANSFER", QStringLiteral("the transfer is not readable"));
}

bool ToolWindowCoordinator::pinChanged(const ToolWindowMessage& message) {
  const auto groupId = textOf(message.payload, "groupId");
  const auto pinned = boolOf(message.payload, "pinned");
  const ToolWindowGroup* current = groupId ? group(*groupId) : nullptr;
  if (current && pinned) {
    const ToolWindowGroup next = current->copyWith({.pinned = *pinned, .revision = current->revision() + 1});
    storeGroup(next);
    if (isPrimaryGroup(next.id())) rememberPrimary(next);
    standalonePinned_[message.kind] = *pinned;
    return true;
  }
  if (pinned) setLegacyPinned(message.kind, *pinned);
  return false;
}

}  // namespace app
