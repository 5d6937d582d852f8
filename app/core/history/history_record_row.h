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

// Every column of history_records over the alias r, in the order historySearchEntryFromRow reads them.
const std::string& historyRowColumns();
// The search entry of the row whose historyRowColumns() begin at column `first`: the one
// HistorySearchEntry::of(historyRecordFromRow(row)) gives, without decoding what the entry does not
// use; none for a row that historyRecordFromRow refuses. Safe on any thread that owns the statement.
std::optional<HistorySearchEntry> historySearchEntryFromRow(const SqliteStatement& row, int first);

}  // namespace app
