#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_record.h"
#include "app/core/foundation/values/history_tool_context.h"

namespace app {

// One page request of the history.
struct HistoryQuery {
  HistorySearchMode mode = HistorySearchMode::smart;
  HistoryDateRange range = HistoryDateRange::all;
  std::optional<HistoryRecordKind> kind;
  QString text;
  int pageSize = 60;
  std::optional<std::int64_t> cursorCreatedAt;
  std::optional<QString> cursorId;
};

struct HistoryIndexProgress {
  HistoryIndexPhase phase = HistoryIndexPhase::idle;
  std::int64_t total = 0;
  std::int64_t completed = 0;
  std::int64_t failed = 0;
  std::optional<QString> message;
};

struct HistoryQueryResult {
  std::vector<HistoryRecord> records;
  std::int64_t total = 0;
  std::optional<std::int64_t> nextCursorCreatedAt;
  std::optional<QString> nextCursorId;
  bool semanticReady = false;
  std::int64_t unindexedCount = 0;
  HistoryIndexProgress indexProgress;
  std::optional<QString> message;
};

}  // namespace app
