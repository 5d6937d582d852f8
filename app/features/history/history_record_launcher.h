#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_record.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

class HistoryService;

// The record's picture files that the history still owns; none where a file is missing.
struct HistoryRecordFiles {
  std::optional<QString> original;
  std::optional<QString> rendered;
};

// Turns a record id into the transfer that reopens the record in the tool that made it: its source
// image as input when that file is still owned by the history, its texts, its saved module state
// and the link back to the record. Installed as the tool-window coordinator's history loader.
// A record whose marks cannot all be opened as editable marks (one does not read, lies off its
// picture or is past a bound of StoredMarkBounds), or whose source image is gone, opens its marked
// picture instead, with a notice, so what a blur or a mosaic hid stays hidden. The stored documents
// are read off the GUI thread.
class HistoryRecordLauncher {
 public:
  explicit HistoryRecordLauncher(HistoryService& service) : service_(service) {}

  // Fails when the record cannot be read or resolving its source image fails; a missing source
  // image is no failure.
  QCoro::Task<ToolTransfer> buildTransfer(QString recordId);

  static DesktopWindowKind targetFor(HistoryRecordKind kind);
  // The transfer for a record whose owned files resolved to `files`.
  static ToolTransfer transferFor(const HistoryRecord& record, const HistoryRecordFiles& files);

 private:
  HistoryService& service_;
};

}  // namespace app
