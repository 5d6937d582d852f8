#pragma once

#include <optional>

#include "app/core/history/history_query.h"
#include "common/json.h"

namespace app {

// history.search's arguments and result as the model gives and reads them.

// The query a call's arguments ask for; none when any argument is invalid.
std::optional<HistoryQuery> historyQueryFromArguments(const common::Json& arguments);
// One record reduced to what an agent can use; colour records also get the colours that match.
common::Json historyRecordForAgent(const HistoryRecord& record, const HistoryQuery& query);
// The page found: its records for the agent, the count and the cursor of the next page.
common::Json encodeHistorySearchResult(const HistoryQueryResult& found, const HistoryQuery& query);

}  // namespace app
