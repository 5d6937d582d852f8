#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "app/core/history/history_search_entry.h"

namespace app {

class HistoryDatabase;
class HistoryIndexCoordinator;
class HistorySemanticIndexer;

// Ranking of smart text queries, the index status every answer carries and the indexing entry points.
// The query embedding and the index controls run on the main window's loop; ranking and the counts
// read the database and run on the history worker thread.
class HistorySearchEngine {
 public:
  // coordinator may be null until the indexer exists: then nothing is queued.
  HistorySearchEngine(HistoryDatabase& database, HistorySemanticIndexer& indexer, HistoryIndexCoordinator* coordinator);

  // On the loop. The embedding of "query: " and the trimmed text, for a smart text query that is not a
  // colour code while the indexer is ready; none otherwise or when the embedding fails.
  QCoro::Task<std::optional<std::vector<float>>> queryVector(HistoryQuery query);
  void enqueueRecord(const QString& recordId);
  // A full pass when the indexer is ready; nothing otherwise.
  void indexPending();
  void cancelIndex();
  void retryIndex();
  void rebuildIndex();
  HistorySemanticStatus status() const;
  HistoryIndexProgress indexProgress() const;

  // On the worker. Positions of `entries` in ranked order, the entries scored in parallel. Records
  // whose stored embedding is not current are added to `stale`; the caller queues them on the loop.
  std::vector<size_t> rankOrder(const HistoryQuery& query, const HistorySearchEntries& entries,
                                const std::optional<std::vector<float>>& queryVector, std::vector<QString>* stale);
  // As rankOrder, for records read from the table; other queries keep their order.
  std::vector<HistoryRecord> rank(const HistoryQuery& query, std::vector<HistoryRecord> records,
                                  const std::optional<std::vector<float>>& queryVector, std::vector<QString>* stale);
  // The cosine of a chunk of the query's length and the query, clamped to 0..1; 0 for another length.
  static double cosine(const std::vector<float>& chunk, const std::vector<float>& query);
  // The largest cosine between the query and a chunk of its length, clamped to 0..1; 0 without one.
  static double bestCosine(const std::vector<std::vector<float>>& chunks, const std::vector<float>& query);
  static double lexicalScore(const QString& searchable, const QString& normalizedQuery);
  static bool matchesColor(const HistoryRecord& record, const QString& code);
  static bool matchesColor(const std::vector<std::uint32_t>& colors, const QString& code);

  static std::vector<HistoryRecord> pageRanked(const std::vector<HistoryRecord>& records, const HistoryQuery& query);
  static bool rankedHasNext(const std::vector<HistoryRecord>& records, const HistoryQuery& query);
  // Where the query's page starts in ranked entries, and whether more follow it.
  static std::pair<size_t, bool> pageOfEntries(const std::vector<const HistorySearchEntry*>& ranked,
                                               const HistoryQuery& query);

  std::int64_t unindexedCount();
  static std::optional<QString> statusMessage(HistorySemanticStatus status, const HistoryIndexProgress& progress,
                                              std::int64_t unindexedCount);
  // Six or eight lower-case hexadecimal digits of a smart query, without one leading "#".
  static std::optional<QString> colorCode(const QString& text);

 private:
  // Semantic score per entry (0 where it is not scorable or the stored embedding is not current).
  std::vector<double> semanticScores(const HistorySearchEntries& entries, const std::vector<float>& query,
                                     std::vector<QString>* stale);

  HistoryDatabase& database_;
  HistorySemanticIndexer& indexer_;
  HistoryIndexCoordinator* coordinator_;
};

}  // namespace app
