#pragma once

#include <cstdint>
#include <optional>

#include "app/core/history/history_errors.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "common/json.h"

// The maps of records, queries, their results and the history's failures as the history messages
// carry them between windows; an asset's journal form is the same map without "path".
namespace app {

common::Json historyJson(const HistoryAsset& asset);
common::Json historyJson(const HistoryRecord& record);
common::Json historyJson(const HistoryQuery& query);
common::Json historyJson(const HistoryIndexProgress& progress);
common::Json historyJson(const HistoryQueryResult& result);
common::Json historyJson(const HistoryRevisionConflict& conflict);
common::Json historyJson(const HistoryAssetUnavailable& unavailable);

// Journal form: reads the first seven keys, never "path". nullopt when the value does not describe
// an asset; throws common::JsonTypeError for a present key of the wrong type.
std::optional<HistoryAsset> historyAssetFromJournalJson(const common::Json& value);
// Record form: as the journal form, plus "path".
std::optional<HistoryAsset> historyAssetFromRecordJson(const common::Json& value);
std::optional<HistoryRecord> historyRecordFromJson(const common::Json& value);
// Never fails on the overall shape; throws common::JsonTypeError for a mistyped pageSize or cursor.
HistoryQuery historyQueryFromJson(const common::Json& value);
HistoryIndexProgress historyIndexProgressFromJson(const common::Json& value);
HistoryQueryResult historyQueryResultFromJson(const common::Json& value);

// The colour of one element of a record's colours list; none when it names no colour.
std::optional<std::uint32_t> colorArgbOf(const common::Json& element);

}  // namespace app
