#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/history/history_save_request.h"
#include "common/clock.h"
#include "common/json.h"

// "history.saveRequested" at both ends: a tool window's client and the main window's answer.
namespace app {

class HistorySaveRequestHandler;

// Sends a tool's result to the main window as "history.saveRequested". Made by a tool window for its saves.
class HistorySaveClient {
 public:
  explicit HistorySaveClient(MainWindowMessageSender send, const common::Clock& clock = common::systemClock());

  // The history context of the stored record, or none when the reply carries none. Errors of the main
  // window pass through unchanged.
  QCoro::Task<std::optional<HistoryToolContext>> save(common::Json payload);

  // The payload as sent: "operation" and "expectedRevision" filled in from its history context.
  static common::Json requestPayload(const common::Json& payload);

 private:
  MainWindowMessageSender send_;
  const common::Clock& clock_;
};

// The request a save payload describes; throws HistoryArgumentError for a payload that is no map,
// an unknown kind or operation.
HistorySaveRequest historySaveRequestFromJson(const common::Json& payload);

// The reply {"saved": true, "history": {"recordId", "recordRevision"}}. Fails with a ChannelError
// "HISTORY_REVISION_CONFLICT" (details: the conflict map), or "HISTORY_SERVICE_UNAVAILABLE" when
// there is no handler; other failures pass through.
QCoro::Task<common::Json> historySaveReply(HistorySaveRequestHandler* handler, common::Json payload);

}  // namespace app
