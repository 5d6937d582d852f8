#pragma once

#include <optional>
#include <string>

#include "app/core/history/history_record.h"
#include "app/core/history/history_search_entry.h"
#include "app/core/history/sqlite_connection.h"

namespace app {

// A record from a row that holds every column of history_records. Throws for a row that is not a
// readable record (a value of the wrong stored type, a missing id, kind or title, an unknown kind).
HistoryRecord historyRecordFromRow(const SqliteStatement& row);

// The columns of history_records over the alias r that historySearchEntryFromRow reads, with a check of
// every column's stored type.
const std::string& historySearchEntryColumns();
// The search entry of the row whose historySearchEntryColumns() begin at column `first`: the one
// HistorySearchEntry::of(historyRecordFromRow(row)) gives, without reading what the entry does not
// use; none for a row that historyRecordFromRow refuses. Safe on any thread that owns the statement.
std::optional<HistorySearchEntry> historySearchEntryFromRow(const SqliteStatement& row, int first);

}  // namespace app
