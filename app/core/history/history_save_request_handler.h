#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_record.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/json.h"

namespace app {

class HistoryService;

// The main window's side of "history.saveRequested": the save handler (history switch, the service's
// archivePayload, the "history.changed" announcement) and the reply the coordinator gives the tool
// window. Lives on the main window's loop.
class HistorySaveRequestHandler {
 public:
  // Announces a changed record to every history window.
  using HistoryChanged = std::function<void(const std::optional<HistoryRecord>& record)>;

  HistorySaveRequestHandler(HistoryService& service, Prefs prefs, HistoryChanged historyChanged);

  // The stored record. Refused with "历史保存总开关已关闭" while "settings.saveHistory" is off, unless the
  // payload asks for "preserveBeforeReplace" or "explicitSave".
  QCoro::Task<HistoryRecord> save(common::Json payload);

  // The reply {"saved": true, "history": {"recordId", "recordRevision"}}. Fails with a ChannelError
  // "HISTORY_REVISION_CONFLICT" (details: the conflict map), or "HISTORY_SERVICE_UNAVAILABLE" when
  // there is no handler; other failures pass through.
  static QCoro::Task<common::Json> reply(HistorySaveRequestHandler* handler, common::Json payload);

 private:
  HistoryService& service_;
  Prefs prefs_;
  HistoryChanged historyChanged_;
};

}  // namespace app
