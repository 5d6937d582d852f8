// The coordinator's own messages: group windows, tabs, pins and moves, and the calls it forwards
// to a tool window. Every other name is added by its service; the rest reach the kind's delegate.
// Also what it sends with a payload of the caller's or of a tool window's.
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"

#include <QPointer>

#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_message_names.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/json_fields.h"
#include "common/log.h"
#include "common/timeout.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace app {

using common::Json;


namespace {

[[noreturn]] void fail(const char* code, const QString& message = {}) { throw ChannelError(QString::fromLatin1(code), message); }

[[noreturn]] void failWithoutTopology() {
  fail("CAPTURE_MONITOR_FAILED", QStringLiteral("Unable to get the virtual desktop bounds."));
}

DesktopWindowKind kindOf(const MessageContext& call) {
  return desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr);
}

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

QCoro::Task<Json> sendUnbounded(platform::MultiWindow* windows, QString window, const ToolWindowMessage& message) {
  // Everything of the message is read before the first wait: a bounded caller may be gone when
  // a late reply arrives.
  const QString method = message.method;
  Json arguments = ToolWindowMessageCodec::encode(message);
  platform::MethodResult result = co_await windows->call(window, method, std::move(arguments));
  Json value = replyValue(std::move(result), window, method);
  co_return value;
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
QCoro::Task<Json> ToolWindowCoordinatorMessages::dispatch(ToolWindowCoordinator& c, QString method, Json arguments) {
  MessageContext call;
  call.method = std::move(method);
  call.payload = std::move(arguments);
  co_return co_await c.bubbleMessages_->dispatch(std::move(call));
}

QCoro::Task<Json> ToolWindowCoordinatorMessages::dispatchEnvelope(ToolWindowCoordinator& c, MessageContext bare) {
  ToolWindowMessage message = ToolWindowMessageCodec::decode(bare.method, std::move(bare.payload));
  if (message.protocolVersion != 1) fail("UNSUPPORTED_TOOL_WINDOW_PROTOCOL");
  MessageContext call;
  call.kind = desktopWindowKindName(message.kind);
  call.requestId = std::move(message.requestId);
  call.method = std::move(message.method);
  call.payload = std::move(message.payload);
  co_return co_await c.messages_->dispatch(std::move(call));
}

QCoro::Task<Json> ToolWindowCoordinatorMessages::dispatchToDelegate(ToolWindowCoordinator& c, MessageContext call) {
  const auto delegate = c.delegates_.find(kindOf(call));
  if (delegate == c.delegates_.end() || !delegate->second) fail("TOOL_WINDOW_DELEGATE_NOT_FOUND");
  co_return co_await delegate->second->handle(ToolWindowCoordinator::messageOf(call));
}

QCoro::Task<Json> ToolWindowCoordinatorMessages::send(ToolWindowCoordinator& c, QString window,
                                                     const ToolWindowMessage& message) {
  if (c.boundedCalls_ > 0)
    co_return co_await common::withTimeout(sendUnbounded(c.d_.windows, window, message), c.d_.timings.captureCallTimeout,
                                           *c.d_.clock);
  co_return co_await sendUnbounded(c.d_.windows, window, message);
}

MessageLine ToolWindowCoordinatorMessages::lineTo(ToolWindowCoordinator& c, QString window, DesktopWindowKind kind) {
  return MessageLine([&c, window = std::move(window), kind](MessageName method, QString requestId, Json payload) {
    return send(c, window, ToolWindowMessage{1, std::move(requestId), kind, method.toQString(), std::move(payload)});
  });
}

MessageLine ToolWindowCoordinatorMessages::lineToKind(ToolWindowCoordinator& c, DesktopWindowKind kind) {
  return MessageLine([&c, kind](MessageName method, QString, Json payload) { return invoke(c, kind, method, std::move(payload)); });
}

QCoro::Task<QString> ToolWindowCoordinatorMessages::show(ToolWindowCoordinator& c, DesktopWindowKind kind, Json payload,
                                                        bool preserveScreenshotBubble) {
  c.preserveScreenshotBubble_ = preserveScreenshotBubble;
  if (!preserveScreenshotBubble) c.hideScreenshotBubble();
  ToolWindowGroup target = co_await c.ensureGroupFor(kind);
  const QString window = co_await c.ensureRenderableGroupWindow(target.id());
  const DockTransferIds dock = dockTransferIdsOf(payload);
  c.dockTimings_->markWindowReady(kind, dock);
  if (target.activeTab().kind != kind) {
    co_await c.activate(target.id(), ToolTabRef::primaryId(kind));
    if (const ToolWindowGroup* updated = c.group(target.id())) target = *updated;
  }
  if (!payload.is_object()) payload = Json::object();
  QCoro::Task<NoReply> handing = lineTo(c, window, kind)
                                     .send(kToolWindowTransferMessage, toolWindowTransferDelivery(std::move(payload)),
                                           c.codec_.requestId());
  co_await std::move(handing);
  c.dockTimings_->markScreenshotHandoff(kind, dock);
  if (!co_await c.presentGroupWindow(window, target.activeTab().kind))
    throw StateError(QStringLiteral("Tool window group did not become visible: ") + target.id());
  co_await c.syncScreenshotBubble();
  co_return window;
}

QCoro::Task<Json> ToolWindowCoordinatorMessages::invoke(ToolWindowCoordinator& c, DesktopWindowKind kind, MessageName method,
                                                       Json payload) {
  const QString window = co_await c.ensure(kind);
  if (!payload.is_object()) payload = Json::object();
  const ToolWindowMessage message = c.codec_.message(kind, method, std::move(payload));
  co_return co_await send(c, window, message);
}

QCoro::Task<std::map<QString, Json>> ToolWindowCoordinatorMessages::snapshot(ToolWindowCoordinator& c, QString window,
                                                                            std::vector<QString> tabIds) {
  const QString first = tabIds.empty() ? QString() : tabIds.front();
  const auto kind = desktopWindowKindFromName(first.section(QLatin1Char(':'), 0, 0));
  if (!kind) throw StateError(QStringLiteral("No tool kind in the tab id: ") + first);
  QCoro::Task<ToolWindowGroupSnapshots> asking =
      lineTo(c, window, *kind)
          .send(kToolWindowGroupSnapshotRequestedMessage, ToolWindowGroupSnapshotRequest{std::move(tabIds)}, c.codec_.timeId());
  ToolWindowGroupSnapshots reply = co_await std::move(asking);
  std::map<QString, Json> states;
  for (auto& [id, state] : reply.snapshots) states.emplace(std::move(id), std::move(state));
  co_return states;
}

const Json* ToolWindowCoordinatorMessages::retainedModuleState(const ToolWindowCoordinator& c, DesktopWindowKind kind) {
  const auto it = c.retainedModuleStates_.find(kind);
  return it == c.retainedModuleStates_.end() ? nullptr : &it->second;
}

QCoro::Task<void> ToolWindowCoordinatorMessages::broadcast(ToolWindowCoordinator& c, MessageName name, Json payload,
                                                           DesktopWindowKind tab, const char* logLabel) {
  std::vector<QString> receivers;
  for (const auto& [groupId, current] : c.groups_) {
    const auto window = c.groupWindow(groupId);
    if (window && current.containsKind(tab)) receivers.push_back(*window);
  }
  const ToolWindowMessage message = c.codec_.message(tab, name, std::move(payload));
  const std::string area = desktopWindowKindName(tab).toStdString();
  QPointer<ToolWindowCoordinator> self(&c);
  for (const QString& window : receivers) {
    try {
      co_await send(c, window, message);
    } catch (const std::exception& e) {
      common::debugLog(area, QString::fromLatin1(logLabel) + QStringLiteral(" broadcast failed: ") + describe(e));
    }
    if (!self) co_return;
  }
}

QCoro::Task<void> ToolWindowCoordinatorMessages::setTheme(ToolWindowCoordinator& c, Json themePayload) {
  c.themePayload_ = themePayload.is_object() ? std::move(themePayload) : Json::object();
  std::optional<QString> requested;
  if (const auto id = c.themePayload_.find("themeId"); id != c.themePayload_.end() && id->is_string())
    requested = QString::fromStdString(id->get<std::string>());
  c.themeId_ = ThemeRegistry::resolve(requested).id;

  std::vector<QString> receivers;
  auto note = [&](const QString& window) {
    if (std::find(receivers.begin(), receivers.end(), window) == receivers.end()) receivers.push_back(window);
  };
  for (const auto& entry : c.groupWindows_) note(entry.second);
  for (const auto& entry : c.windowsByKind_) note(entry.second);
  QPointer<ToolWindowCoordinator> self(&c);
  for (const QString& window : receivers) {
    try {
      QCoro::Task<NoReply> telling = lineTo(c, window, DesktopWindowKind::history)
                                         .send(kToolWindowThemeChangedMessage, ToolWindowThemeChange{c.themePayload_},
                                               c.codec_.timeId());
      co_await std::move(telling);
    } catch (const std::exception& e) {
      common::debugLog("theme", QStringLiteral("tool window sync failed: ") + describe(e));
    }
    if (!self) co_return;
  }
}

void ToolWindowCoordinator::addOwnMessages() {
  MessageRegistry& r = *messages_;
  // Group windows and their tabs.
  r.add(kToolWindowGroupReadyMessage, [this](ToolWindowGroupReadyReport report) -> QCoro::Task<void> {
    handleGroupReady(report);
    co_return;
  });
  r.add(kToolWindowGroupInitFailedMessage, [this](ToolWindowGroupInitFailure failure) -> QCoro::Task<void> {
    handleGroupInitializationFailure(failure);
    co_return;
  });
  r.add(kToolWindowGroupActivateRequestedMessage,
        [this](ToolWindowTabRequest request) { return activate(std::move(request.groupId), std::move(request.tabId)); });
  r.add(kToolWindowGroupCloseTabRequestedMessage,
        [this](ToolWindowTabRequest request) { return closeTab(std::move(request.groupId), std::move(request.tabId)); });
  r.add(kToolWindowGroupTabsReorderedMessage, [this](ToolWindowTabsReordered report) -> QCoro::Task<void> {
    if (report.groupId && report.tabIds) co_await reorderTabs(std::move(*report.groupId), std::move(*report.tabIds));
  });
  r.add(kToolWindowGroupDetachRequestedMessage,
        [this](ToolWindowDetachRequest request) { return detach(std::move(request.groupId), std::move(request.tabId)); });
  r.add(kToolWindowGroupBoundsChangedMessage, [this](ToolWindowBoundsReport report) -> QCoro::Task<void> {
    if (!report.groupId) co_return;
    ToolWindowBoundsChange change{std::move(*report.groupId), report.bounds, report.expandedBounds, std::move(report.displayId)};
    co_await updateBounds(std::move(change));
  });
  r.add(kToolWindowGroupMovePhaseMessage, [this](ToolWindowMoveReport report) -> QCoro::Task<void> {
    if (report.groupId && report.phase) co_await handleMovePhase(std::move(*report.groupId), *report.phase);
  });
  r.add(kToolWindowReadyMessage, [this](ToolWindowReadyReport report, MessageContext call) -> QCoro::Task<void> {
    const DesktopWindowKind kind = kindOf(call);
    if (report.pinned) setLegacyPinned(kind, *report.pinned);
    if (const auto window = windowsByKind_.find(kind); window != windowsByKind_.end())
      sendAppearanceDetached(window->second, kind);
    co_return;
  });
  r.add(kToolWindowPinChangedMessage, [this](ToolWindowPinReport report, MessageContext call) -> QCoro::Task<void> {
    if (pinChanged(kindOf(call), report)) co_await saveGroups();
  });
  r.add(kToolWindowTabPinChangedMessage, [this](ToolWindowTabPinReport report) -> QCoro::Task<void> {
    if (report.groupId && report.tabId && report.pinned)
      co_await setTabPinned(std::move(*report.groupId), std::move(*report.tabId), *report.pinned);
  });
  r.add(kToolWindowHiddenMessage, [this](ToolWindowHiddenReport) { return syncScreenshotBubble(); });
  r.reserve(kToolWindowOpenTarget, [](MessageContext call) -> QCoro::Task<Json> {
    requireToolTransfer(call);
    fail("TOOL_TARGET_OPENER_UNAVAILABLE");
    co_return Json();
  });
  r.reserve(kToolWindowCaptureDisplayTopologyRequested, [](MessageContext) -> QCoro::Task<Json> {
    failWithoutTopology();
    co_return Json();
  });

  // Calls forwarded to a tool window under their own name: the annotation editor's (some show it
  // first) and the history search (shown first).
  const auto forward = [this, &r](MessageName name, DesktopWindowKind target, bool showFirst) {
    r.add(name, [this, name, target, showFirst](MessageContext call) -> QCoro::Task<Json> {
      if (showFirst) co_await show(target);
      co_return co_await ToolWindowCoordinatorMessages::invoke(*this, target, name, std::move(call.payload));
    });
  };
  for (MessageName name : {kAnnotationEditorSelectTool, kAnnotationEditorInspect, kAnnotationEditorSetColor,
                           kAnnotationEditorExportRequested})
    forward(name, DesktopWindowKind::annotationEditor, false);
  for (MessageName name : {kAnnotationEditorAddMark, kAnnotationEditorSetSequence, kAnnotationEditorUpdateText,
                           kAnnotationEditorSaveHistory, kAnnotationEditorLoadImage})
    forward(name, DesktopWindowKind::annotationEditor, true);
  forward(kHistorySearchRequested, DesktopWindowKind::history, true);
  // The agents' results, passed on whole to the AI chat window.
  for (const Message<AgentToolWindowResult, NoReply>* result : {&kAgentTranslationResultMessage, &kAgentOcrResultMessage}) {
    r.add(*result, [this, result](AgentToolWindowResult answer) -> QCoro::Task<void> {
      QCoro::Task<NoReply> forwarding =
          ToolWindowCoordinatorMessages::lineToKind(*this, DesktopWindowKind::aiChat).send(*result, std::move(answer));
      co_await std::move(forwarding);
    });
  }
}

void ToolWindowCoordinator::requireToolTransfer(const MessageContext& call) {
  if (!toolTransferFromJson(call.payload.value("transfer", Json())))
    fail("INVALID_TOOL_TRANSFER", QStringLiteral("the transfer is not readable"));
}

bool ToolWindowCoordinator::pinChanged(DesktopWindowKind kind, const ToolWindowPinReport& report) {
  const ToolWindowGroup* current = report.groupId ? group(*report.groupId) : nullptr;
  if (current && report.pinned) {
    const ToolWindowGroup next = current->copyWith({.pinned = *report.pinned, .revision = current->revision() + 1});
    storeGroup(next);
    if (isPrimaryGroup(next.id())) rememberPrimary(next);
    standalonePinned_[kind] = *report.pinned;
    return true;
  }
  if (report.pinned) setLegacyPinned(kind, *report.pinned);
  return false;
}

void addCaptureDisplayTopologyMessage(MessageRegistry& registry, std::function<QCoro::Task<Json>()> read) {
  registry.add(kToolWindowCaptureDisplayTopologyMessage, [read = std::move(read)]() -> QCoro::Task<CaptureDisplayTopologyReply> {
    if (!read) failWithoutTopology();
    QCoro::Task<Json> reading = read();
    co_return captureDisplayTopologyAnswer(co_await std::move(reading));
  });
}

}  // namespace app
