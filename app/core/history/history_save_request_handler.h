#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_record.h"
#include "app/core/history/history_save_request.h"
#include "app/core/foundation/storage/prefs.h"

namespace app {

class HistoryService;

// The main window's side of "history.saveRequested": the history switch, the service's archive and
// the "history.changed" announcement. Lives on the main window's loop.
class HistorySaveRequestHandler {
 public:
  // Announces a changed record to every history window.
  using HistoryChanged = std::function<void(const std::optional<HistoryRecord>& record)>;

  HistorySaveRequestHandler(HistoryService& service, Prefs prefs, HistoryChanged historyChanged);

  // The stored record. Refused with "历史保存总开关已关闭" while "settings.saveHistory" is off, unless the
  // request asks for "preserveBeforeReplace" or "explicitSave".
  QCoro::Task<HistoryRecord> save(HistorySaveRequest request);

 private:
  HistoryService& service_;
  Prefs prefs_;
  HistoryChanged historyChanged_;
};

}  // namespace app
