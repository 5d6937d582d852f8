#pragma once

#include "app/core/history/history_record.h"
#include "app/core/history/sqlite_connection.h"

namespace app {

// A record from a row that holds every column of history_records. Throws for a row that is not a
// readable record (a value of the wrong stored type, a missing id, kind or title, an unknown kind).
HistoryRecord historyRecordFromRow(const SqliteStatement& row);

// The same row read for what a search entry needs: identity, kind, times, revision and the
// searchable texts. The other text columns are not decoded but are checked for their stored type,
// so that exactly the rows historyRecordFromRow refuses are refused.
HistoryRecord historySearchFieldsFromRow(const SqliteStatement& row);

}  // namespace app
