// The main window's one handler of calls from other windows: bare bubble names first, then the
// envelope, then the tables by method name, then the kind's delegate.
#include "app/core/history/history_errors.h"
#include "app/core/tool_windows/tool_window_coordinator.h"
#include "app/core/tool_windows/tool_window_coordinator_calls.h"
#include "app/core/tool_windows/tool_window_input_files.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "app/core/window/channel_error.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void fail(const char* code, const QString& message = {}) { throw ChannelError(QString::fromLatin1(code), message); }

QString requiredText(const Json& payload, const char* key) { return QString::fromStdString(common::readString(payload, key)); }

std::optional<QString> textOf(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<bool> boolOf(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::vector<QString> textElements(const Json& payload, const char* key) {
  std::vector<QString> texts;
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_array()) return texts;
  for (const Json& element : *it) {
    if (element.is_string()) texts.push_back(QString::fromStdString(element.get<std::string>()));
  }
  return texts;
}

bool isOneOf(const QString& method, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return method == QLatin1String(name); });
}

}  // namespace

QCoro::Task<Json> ToolWindowCoordinator::dispatch(QString method, Json arguments) {
  if (isOneOf(method, {"screenshotBubble.ready", "screenshotBubble.captureRequested", "screenshotBubble.actionRequested",
                       "screenshotBubble.imageRequested", "screenshotBubble.restoreRequested", "screenshotBubble.hideRequested"})) {
    co_return co_await dispatchBubble(method, arguments);
  }
  ToolWindowMessage message = ToolWindowMessageCodec::decode(method, arguments);
  if (message.protocolVersion != 1) fail("UNSUPPORTED_TOOL_WINDOW_PROTOCOL");
  co_return co_await dispatchMessage(std::move(message));
}

QCoro::Task<Json> ToolWindowCoordinator::dispatchBubble(const QString& method, const Json& arguments) {
  if (method == QLatin1String("screenshotBubble.ready")) {
    if (d_.bubble) d_.bubble->handleReady();
    co_return Json();
  }
  if (method == QLatin1String("screenshotBubble.hideRequested")) {
    co_await hideScreenshotBubbleForSession();
    co_return Json();
  }
  preserveScreenshotBubble_ = true;
  if (method == QLatin1String("screenshotBubble.captureRequested")) {
    if (hooks_.bubbleCaptureHandler) co_await hooks_.bubbleCaptureHandler();
  } else if (method == QLatin1String("screenshotBubble.imageRequested")) {
    if (hooks_.bubbleImageHandler) co_await hooks_.bubbleImageHandler();
  } else if (method == QLatin1String("screenshotBubble.restoreRequested")) {
    if (hooks_.bubbleRestoreHandler) co_await hooks_.bubbleRestoreHandler();
  } else {
    const std::optional<QString> name = arguments.is_object() ? textOf(arguments, "action") : std::nullopt;
    const std::optional<ScreenshotBubbleAction> action = ScreenshotBubbleActionDetails::fromName(name);
    if (action && hooks_.bubbleActionHandler) co_await hooks_.bubbleActionHandler(*action);
  }
  co_return Json();
}

QCoro::Task<Json> ToolWindowCoordinator::dispatchMessage(ToolWindowMessage message) {
  const QString& m = message.method;
  const Json& p = message.payload;
  const DesktopWindowKind kind = message.kind;

  // Windows and tabs.
  if (m == QLatin1String("toolWindow.groupReady")) {
    handleGroupReady(message);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupInitFailed")) {
    handleGroupInitializationFailure(message);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupActivateRequested")) {
    co_await activate(requiredText(p, "groupId"), requiredText(p, "tabId"));
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupCloseTabRequested")) {
    co_await closeTab(requiredText(p, "groupId"), requiredText(p, "tabId"));
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupTabsReordered")) {
    const auto groupId = textOf(p, "groupId");
    if (groupId && p.contains("tabIds") && p["tabIds"].is_array()) co_await reorderTabs(*groupId, textElements(p, "tabIds"));
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupDetachRequested")) {
    const QString groupId = requiredText(p, "groupId");
    const QString tabId = requiredText(p, "tabId");
    common::readDouble(p, "x");
    common::readDouble(p, "y");
    co_await detach(groupId, tabId);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupBoundsChanged")) {
    co_await updateBounds(p);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.groupMovePhase")) {
    co_await handleMovePhase(p);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.ready")) {
    if (const auto pinned = boolOf(p, "pinned")) setLegacyPinned(kind, *pinned);
    if (const auto window = windowsByKind_.find(kind); window != windowsByKind_.end()) sendAppearanceDetached(window->second, kind);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.pinChanged")) {
    if (pinChanged(message)) co_await saveGroups();
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.tabPinChanged")) {
    const auto groupId = textOf(p, "groupId");
    const auto tabId = textOf(p, "tabId");
    const auto pinned = boolOf(p, "pinned");
    if (groupId && tabId && pinned) co_await setTabPinned(*groupId, *tabId, *pinned);
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.hidden")) {
    co_await syncScreenshotBubble();
    co_return Json();
  }
  if (m == QLatin1String("toolWindow.openTarget")) {
    const std::optional<ToolTransfer> transfer = ToolTransfer::fromJson(p.value("transfer", Json()));
    if (!transfer) fail("INVALID_TOOL_TRANSFER", QStringLiteral("the transfer is not readable"));
    if (!hooks_.openTargetHandler) fail("TOOL_TARGET_OPENER_UNAVAILABLE");
    co_await hooks_.openTargetHandler(*transfer);
    co_return Json();
  }

  // Files tool windows name.
  if (m == QLatin1String(kInputFilesChosenMethod)) {
    if (!hooks_.inputFilesChosenHandler) fail("INPUT_RULE_UNAVAILABLE");
    std::vector<QString> paths = textElements(p, "paths");
    co_await hooks_.inputFilesChosenHandler(std::move(paths));
    co_return Json{{"allowed", true}};
  }
  if (m == QLatin1String(kInputFileVetMethod)) {
    if (!hooks_.inputFileVetHandler) fail("INPUT_RULE_UNAVAILABLE");
    QString path = requiredText(p, "path");
    const QString vetted = co_await hooks_.inputFileVetHandler(std::move(path));
    co_return Json{{"path", vetted.toStdString()}};
  }

  // Capture, colour, agent and display.
  if (m == QLatin1String("toolWindow.requestCapture")) co_return co_await requestCapture(kind);
  if (m == QLatin1String("toolWindow.captureDisplayTopologyRequested")) {
    if (!d_.captureDisplayTopology) fail("CAPTURE_MONITOR_FAILED", QStringLiteral("Unable to get the virtual desktop bounds."));
    co_return co_await d_.captureDisplayTopology();
  }
  if (m == QLatin1String("colorPicker.globalRequested")) {
    if (hooks_.globalColorPickHandler) co_await hooks_.globalColorPickHandler(kind);
    co_return Json();
  }
  if (m == QLatin1String("agent.taskCancelRequested")) {
    if (!hooks_.agentTaskCancelHandler) fail("AGENT_CANCEL_UNAVAILABLE");
    co_await hooks_.agentTaskCancelHandler(p);
    co_return Json{{"cancelled", true}};
  }

  // Annotation editor.
  if (isOneOf(m, {"annotationEditor.selectTool", "annotationEditor.inspect", "annotationEditor.setColor",
                  "annotationEditor.exportRequested"})) {
    co_return co_await invoke(DesktopWindowKind::annotationEditor, m, p);
  }
  if (isOneOf(m, {"annotationEditor.addMark", "annotationEditor.setSequence", "annotationEditor.updateText",
                  "annotationEditor.saveHistory", "annotationEditor.loadImage"})) {
    co_await show(DesktopWindowKind::annotationEditor);
    co_return co_await invoke(DesktopWindowKind::annotationEditor, m, p);
  }
  if (m == QLatin1String("annotationEditor.openHistory")) co_return co_await openAnnotationHistory(std::move(message));

  // History.
  if (m == QLatin1String("history.query")) {
    const HistoryQuery query = HistoryQuery::fromJson(p);
    if (!hooks_.historyQueryHandler) fail("HISTORY_SERVICE_UNAVAILABLE");
    co_return (co_await hooks_.historyQueryHandler(query)).toJson();
  }
  if (m == QLatin1String("history.searchRequested")) {
    co_await show(DesktopWindowKind::history);
    co_return co_await invoke(DesktopWindowKind::history, m, p);
  }
  if (m == QLatin1String("history.openRequested")) co_return co_await openHistory(std::move(message));
  if (m == QLatin1String("history.deleteRequested")) {
    if (!hooks_.historyDeleteHandler) fail("HISTORY_SERVICE_UNAVAILABLE");
    co_await hooks_.historyDeleteHandler(textElements(p, "recordIds"));
    co_return Json{{"deleted", true}};
  }
  if (m == QLatin1String("history.clearRequested")) {
    if (!hooks_.historyClearHandler) fail("HISTORY_SERVICE_UNAVAILABLE");
    co_await hooks_.historyClearHandler();
    co_return Json{{"cleared", true}};
  }
  if (m == QLatin1String("history.settingsRequested")) {
    if (!hooks_.historySettingsHandler) fail("HISTORY_SETTINGS_UNAVAILABLE");
    co_await hooks_.historySettingsHandler();
    co_return Json{{"opened", true}};
  }
  if (isOneOf(m, {"history.semanticRebuildRequested", "history.semanticRetryRequested", "history.semanticCancelRequested"})) {
    const bool cancel = m == QLatin1String("history.semanticCancelRequested");
    const auto& hook = cancel ? hooks_.semanticCancelHandler
                       : m == QLatin1String("history.semanticRetryRequested") ? hooks_.semanticRetryHandler
                                                                              : hooks_.semanticRebuildHandler;
    if (!hook) fail("HISTORY_SERVICE_UNAVAILABLE");
    co_await hook();
    co_return cancel ? Json{{"cancelled", true}} : Json{{"started", true}};
  }
  if (m == QLatin1String("history.saveRequested")) co_return co_await saveHistory(std::move(message));

  // OCR, translation, AI chat and the agents' results.
  std::optional<Json> serviceReply = co_await dispatchServiceMessage(message);
  if (serviceReply) co_return std::move(*serviceReply);

  const auto delegate = delegates_.find(kind);
  if (delegate == delegates_.end() || !delegate->second) fail("TOOL_WINDOW_DELEGATE_NOT_FOUND");
  co_return co_await delegate->second->handle(std::move(message));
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

QCoro::Task<Json> ToolWindowCoordinator::requestCapture(DesktopWindowKind kind) {
  if (!gate_.tryAcquire(kind)) co_return Json{{"accepted", false}, {"reason", "capture_in_progress"}};
  if (!hooks_.captureRequestHandler) {
    gate_.reset();
    co_return Json{{"accepted", false}, {"reason", "capture_handler_unavailable"}};
  }
  try {
    const bool started = co_await hooks_.captureRequestHandler(kind);
    if (started) co_return Json{{"accepted", true}};
  } catch (const std::exception& e) {
    common::debugLog("capture-request", QStringLiteral("handler failed: ") + QString::fromUtf8(e.what()));
  }
  gate_.reset();
  co_return Json{{"accepted", false}, {"reason", "capture_start_failed"}};
}

QCoro::Task<Json> ToolWindowCoordinator::openHistory(ToolWindowMessage message) {
  const std::optional<QString> recordId = textOf(message.payload, "recordId");
  if (!recordId || recordId->isEmpty()) fail("INVALID_HISTORY_RECORD_ID");
  if (!hooks_.historyTransferBuilder) fail("HISTORY_LOADER_UNAVAILABLE");
  if (!hooks_.openTargetHandler) fail("TOOL_TARGET_OPENER_UNAVAILABLE");
  const ToolTransfer transfer = co_await hooks_.historyTransferBuilder(*recordId);
  co_await hooks_.openTargetHandler(transfer);
  co_return Json{{"opened", true}, {"target", desktopWindowKindName(transfer.target).toStdString()}, {"recordId", recordId->toStdString()}};
}

QCoro::Task<Json> ToolWindowCoordinator::openAnnotationHistory(ToolWindowMessage message) {
  const std::optional<QString> recordId = textOf(message.payload, "recordId");
  if (!recordId || recordId->trimmed().isEmpty()) fail("INVALID_HISTORY_RECORD_ID");
  if (!hooks_.historyTransferBuilder) fail("HISTORY_LOADER_UNAVAILABLE");
  const ToolTransfer transfer = co_await hooks_.historyTransferBuilder(*recordId);
  const auto moduleState = transfer.modulePayload.find("moduleState");
  if (transfer.target != DesktopWindowKind::annotationEditor || !transfer.input ||
      moduleState == transfer.modulePayload.end() || !moduleState->is_object())
    fail("ANNOTATION_HISTORY_INVALID");
  Json json = transfer.toJson();
  json["transferId"] = (QStringLiteral("agent-history-") + QString::number(d_.clock->wallMicros())).toStdString();
  Json payload = {{"transfer", std::move(json)}, {"expectedRecordId", recordId->toStdString()}};
  co_await show(DesktopWindowKind::annotationEditor);
  co_return co_await invoke(DesktopWindowKind::annotationEditor, QStringLiteral("annotationEditor.loadImage"), std::move(payload));
}

QCoro::Task<Json> ToolWindowCoordinator::saveHistory(ToolWindowMessage message) {
  if (!hooks_.historySaveHandler) fail("HISTORY_SERVICE_UNAVAILABLE");
  std::optional<HistoryRecord> record;
  std::optional<HistoryRevisionConflict> conflict;
  try {
    record = co_await hooks_.historySaveHandler(message.payload);
  } catch (const HistoryRevisionConflict& e) {
    conflict = e;
  }
  if (conflict) {
    const Json details = conflict->toJson();
    throw ChannelError(QString::fromLatin1(HistoryRevisionConflict::kCode),
                       QString::fromStdString(details.value("message", std::string())), details);
  }
  co_return Json{{"saved", true}, {"history", {{"recordId", record->id.toStdString()}, {"recordRevision", record->contentRevision}}}};
}

}  // namespace app
