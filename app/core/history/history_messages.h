#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/broadcast_messages.h"
#include "app/core/history/history_record.h"

namespace app {

class HistorySaveRequestHandler;
class HistoryService;
class MessageRegistry;

// Reserves every history message with its "unavailable" answer, for the time before the history
// service starts (or when it does not): "HISTORY_SERVICE_UNAVAILABLE" for the service's messages,
// "HISTORY_SETTINGS_UNAVAILABLE" for the settings page, "HISTORY_LOADER_UNAVAILABLE" for the two
// that reopen a record (after their record id check).
void reserveHistoryMessages(MessageRegistry& registry);

// Tells the history windows that the history changed, with the record when one is known.
using HistoryChangedBroadcast = std::function<QCoro::Task<void>(std::optional<HistoryRecord>)>;

// Sends the change through the main window's broadcast to the history tabs: {"recordId",
// "recordRevision"} when a record is given, else an empty payload.
QCoro::Task<void> sendHistoryChanged(const MessageBroadcast& broadcast, const std::optional<HistoryRecord>& record);

// "history.query", "history.deleteRequested", "history.clearRequested" and the semantic index's
// rebuild, retry and cancel; each change is announced once the service has made it.
void registerHistoryMessages(MessageRegistry& registry, HistoryService& service, HistoryChangedBroadcast changed);
// "history.saveRequested" through the save handler.
void registerHistorySaveMessage(MessageRegistry& registry, HistorySaveRequestHandler& handler);

// The record id of "history.openRequested" (non-empty) and "annotationEditor.openHistory"
// (non-blank), else "INVALID_HISTORY_RECORD_ID".
QString historyRecordIdOf(const common::Json& payload, bool blankAllowed);

}  // namespace app
