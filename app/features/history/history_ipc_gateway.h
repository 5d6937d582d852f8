#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_query.h"
#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "common/clock.h"

namespace app {

// The history window's six messages to the main window's history service. Transport failures
// reach the caller unchanged.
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
  MainWindowMessageSender send_;
  const common::Clock& clock_;
};

}  // namespace app
