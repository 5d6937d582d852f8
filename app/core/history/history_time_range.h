#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/core/history/history_enums.h"

namespace app {

// Half-open interval [start, end) in milliseconds since the epoch, built from local dates.
struct HistoryTimeRange {
  std::int64_t start = 0;
  std::int64_t end = 0;

  // The interval of a named range, from today's local midnight; nullopt for `all`.
  static std::optional<HistoryTimeRange> named(HistoryDateRange range, std::int64_t nowMillis);

  enum class ParseOutcome { none, interval, unreadable };
  struct Parsed;
  // Typed time expressions: 今天, 昨天, 本周, 上周, 本月, 上月/上个月, YYYY-MM-DD, and two days joined by 至, 到 or ~.
  static Parsed parse(const QString& text, std::int64_t nowMillis);
};

struct HistoryTimeRange::Parsed {
  ParseOutcome outcome = ParseOutcome::none;
  HistoryTimeRange range;
};

}  // namespace app
