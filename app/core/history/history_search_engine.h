#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"

namespace app {

class HistoryDatabase;
class HistorySemanticIndex;

// Ranking of smart text queries and the index status every answer carries. Blocking; runs off the
// GUI thread.
class HistorySearchEngine {
 public:
  HistorySearchEngine(HistoryDatabase& database, HistorySemanticIndex& index);

  std::vector<HistoryRecord> rank(const HistoryQuery& query, std::vector<HistoryRecord> records);
  double semanticScore(const HistoryRecord& record, const std::optional<std::vector<float>>& queryVector);
  static double lexicalScore(const QString& searchable, const QString& normalizedQuery);
  static bool matchesColor(const HistoryRecord& record, const QString& code);

  static std::vector<HistoryRecord> pageRanked(const std::vector<HistoryRecord>& records, const HistoryQuery& query);
  static bool rankedHasNext(const std::vector<HistoryRecord>& records, const HistoryQuery& query);

  std::int64_t unindexedCount();
  HistoryIndexProgress indexProgress() const;
  std::optional<QString> statusMessage(std::int64_t unindexedCount) const;
  HistorySemanticIndex& index() { return index_; }

 private:
  HistoryDatabase& database_;
  HistorySemanticIndex& index_;
};

}  // namespace app
