#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/history/history_query.h"
#include "common/clock.h"

namespace app {

// The history window's six messages to the main window's history service, sent typed as the
// history window. Transport failures reach the caller unchanged.
class HistoryIpcGateway {
 public:
  explicit HistoryIpcGateway(MainWindowMessageSender send, const common::Clock& clock = common::systemClock());

  // A reply that is not a map gives an empty result.
  QCoro::Task<HistoryQueryResult> query(HistoryQuery query);
  QCoro::Task<void> clearAll();
  QCoro::Task<void> deleteRecords(QStringList recordIds);
  QCoro::Task<void> cancelSemanticIndex();
  QCoro::Task<void> retrySemanticIndex();
  QCoro::Task<void> rebuildSemanticIndex();

 private:
  // Each call's envelope id: "history-<wall clock micros>".
  QString requestId() const;

  MessageLine line_;
  const common::Clock& clock_;
};

}  // namespace app
