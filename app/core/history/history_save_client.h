#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/history/history_query.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// A tool window's line to the main window: sends one inter-window message with this window kind, method,
// request id and payload (the tool-window layer wraps it in its envelope and calls the main window's
// engine) and gives back the reply. A failure arrives as a ChannelError with the main window's
// upper-snake code.
using MainWindowMessageSender =
    std::function<QCoro::Task<common::Json>(QString kind, MessageName method, QString requestId, common::Json payload)>;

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

}  // namespace app
