#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_record.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

class HistoryService;

// Turns a record id into the transfer that reopens the record in the tool that made it: its source
// image as input when that file is still owned by the history, its texts, its saved module state
// and the link back to the record. Installed as the tool-window coordinator's history loader.
class HistoryRecordLauncher {
 public:
  explicit HistoryRecordLauncher(HistoryService& service) : service_(service) {}

  // Fails when the record cannot be read or resolving its source image fails; a missing source
  // image is no failure.
  QCoro::Task<ToolTransfer> buildTransfer(QString recordId);

  static DesktopWindowKind targetFor(HistoryRecordKind kind);
  // The transfer for a record whose source image resolved to `sourcePath` (none: unavailable).
  static ToolTransfer transferFor(const HistoryRecord& record, const std::optional<QString>& sourcePath);

 private:
  HistoryService& service_;
};

}  // namespace app
