#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/history/history_save_request.h"
#include "common/clock.h"
#include "common/json.h"

// "history.saveRequested" at both ends: its codec, a tool window's client and the main window's answer.
namespace app {

class HistorySaveRequestHandler;

// Throws HistoryArgumentError for a payload that is no map, an unknown kind or operation, and
// common::JsonTypeError for a member of the wrong type, in the order the members are read.
HistorySaveRequest decodeHistorySaveRequest(const common::Json& payload);
common::Json encodeHistorySaveRequest(const HistorySaveRequest& request);
// A reply that is no map, or carries no context, gives none.
HistorySaveReply decodeHistorySaveReply(const common::Json& reply);
// {"saved": true, "history": {"recordId", "recordRevision"}}.
common::Json encodeHistorySaveReply(const HistorySaveReply& reply);

// The request as the service applies it: the operation and expected revision its context implies,
// the record it describes and the members it names.
HistorySaveDraft historySaveDraftOf(const HistorySaveRequest& request);

// Sends a tool's result to the main window as "history.saveRequested". Made by a tool window for its saves.
class HistorySaveClient {
 public:
  explicit HistorySaveClient(MainWindowMessageSender send, const common::Clock& clock = common::systemClock());

  // The history context of the stored record, or none when the reply carries none. Errors of the main
  // window pass through unchanged.
  QCoro::Task<std::optional<HistoryToolContext>> save(HistorySaveRequest request);

  // The request as sent: its operation and expected revision filled in from its history context.
  static HistorySaveRequest requestSent(HistorySaveRequest request);

 private:
  MessageLine line_;
  const common::Clock& clock_;
};

// The request the payload describes, as the main window reads it (see decodeHistorySaveRequest).
HistorySaveRequest historySaveRequestFromJson(const common::Json& payload);

// The main window's answer to a save. Fails with a ChannelError "HISTORY_REVISION_CONFLICT"
// (details: the conflict map); other failures pass through.
QCoro::Task<HistorySaveReply> answerHistorySave(HistorySaveRequestHandler& handler, HistorySaveRequest request);
// The same for a payload, as the main window's registry answers it; "HISTORY_SERVICE_UNAVAILABLE"
// when there is no handler.
QCoro::Task<common::Json> historySaveReply(HistorySaveRequestHandler* handler, common::Json payload);

}  // namespace app
