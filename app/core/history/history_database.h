#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_ai_tables_store.h"
#include "app/core/history/history_chunk_cache.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "app/core/history/history_operation_journal.h"
#include "app/core/history/history_record_tally.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/history/sqlite_count_memo.h"
#include "common/clock.h"

namespace app {

// The embedding model identifier the chunk rows are keyed by; shared with the semantic indexer.
extern const char* const kHistorySemanticModelId;

struct HistoryLocation {
  QString id;
  QString rootPath;
};

// A record's stored embedding as the smart ranking reads it: the revision embeddingRevisionFor gives
// and, when that is the revision asked about, the chunks embeddingChunksFor gives for it.
struct HistoryEmbedding {
  std::optional<std::int64_t> revision;
  std::vector<std::vector<float>> chunks;
};

// One page of the keyset-paged listing.
struct HistoryQueryRows {
  std::vector<HistoryRecord> records;
  std::int64_t count = 0;
  std::optional<std::int64_t> nextCursorCreatedAt;
  std::optional<QString> nextCursorId;
  bool timeUnreadable = false;
};

// history.db: records, assets, locations, embeddings, journal, full-text index and the AI chat tables.
// Calls are synchronous and may come from any thread; each call (and each transaction as a whole)
// holds the connection's lock, so statements of two threads never interleave inside a transaction.
class HistoryDatabase {
 public:
  HistoryDatabase(const QString& path, const common::Clock& clock = common::systemClock());

  const QString& path() const { return path_; }
  bool ftsAvailable() const { return ftsAvailable_; }
  SqliteConnection& connection() { return connection_; }
  std::int64_t nowMillis() const { return clock_.wallMicros() / 1000; }

  // Connection settings, schema steps and the FTS5 probe; safe to run any number of times.
  void initialize();
  std::int64_t userVersion();

  // BEGIN, action, COMMIT; ROLLBACK and rethrow on any error. Not nestable.
  void transaction(const std::function<void()>& action);

  void insert(const HistoryRecord& record);
  // Optimistic update; throws HistoryStateError or HistoryRevisionConflict.
  void save(const HistoryRecord& record, std::int64_t expectedRevision);
  std::optional<HistoryRecord> find(const QString& id);
  std::optional<HistoryRecord> findAny(const QString& id);
  HistoryRecord require(const QString& id);
  std::vector<HistoryAsset> assetsFor(const QString& recordId);
  // Replaces each record's assets with its rows, read in one statement (at most a few hundred records).
  void attachAssets(std::vector<HistoryRecord>& records);
  void insertAssets(const std::vector<HistoryAsset>& assets);
  void deleteAssets(const QString& recordId);
  std::vector<QString> activeRecordIds();
  void updateLifecycle(const QString& id, const QString& state);
  void deleteRecordRow(const QString& id);

  std::optional<std::int64_t> embeddingRevisionFor(const QString& recordId);
  // The chunk vectors of the semantic model stored for that content revision, by chunk index.
  std::vector<std::vector<float>> embeddingChunksFor(const QString& recordId, std::int64_t revision);
  // The same for many records (id, content revision) in three statements; answers in their order.
  std::vector<HistoryEmbedding> embeddingsFor(const std::vector<std::pair<QString, std::int64_t>>& records);
  // As embeddingsFor, streaming instead of collecting: hands each chunk stored for its record's own
  // revision to `chunk` (with the record's position) at least where that revision is the newest
  // stored, and the answer holds each record's newest stored revision (none when nothing is stored):
  // the chunks are current when that is the record's revision. From the chunks kept in memory where
  // they can be had, else from one pass over the table. None when a chunk row is not as this build
  // writes them; embeddingsFor then gives the answer (or the error).
  std::optional<std::vector<std::optional<std::int64_t>>> streamChunksOfRevision(
      const std::vector<std::pair<QString, std::int64_t>>& records,
      const std::function<void(size_t record, const std::vector<float>& chunk)>& chunk);
  bool saveEmbeddingChunksIfCurrent(const QString& recordId, std::int64_t revision,
                                    const std::vector<std::vector<float>>& chunks);
  // The indexer's verdict on a record that has no vectors to store, written only while the record is
  // active at that content revision: skipped also sets index_revision; failed leaves it.
  void markSemanticSkipped(const QString& recordId, std::int64_t revision);
  void markSemanticFailed(const QString& recordId, std::int64_t revision);
  static std::optional<std::vector<float>> decodeVector(const SqlValue& blob, const SqlValue& dimensions);
  // The same into `values` (reused between rows); false where decodeVector gives none.
  static bool decodeVectorInto(QByteArrayView blob, std::int64_t dimensions, std::vector<float>& values);
  std::int64_t countUnindexed();

  std::vector<HistoryLocation> locations();
  void insertLocation(const QString& id, const QString& rootPath);

  HistoryOperationJournal& journal() { return journal_; }

  // withCount false leaves count at 0: callers that read page after page count once. withAssets false
  // leaves every asset list empty: callers that rank all pages attach them to the page they return.
  // The search entries of every active record a smart text query ranks (its time range and kind
  // applied, not its text), from memory; none when they have to come from query() instead.
  std::optional<HistorySearchEntries> smartCandidates(const HistoryQuery& query);
  HistoryQueryRows query(const HistoryQuery& query, bool applyText = true, bool withCount = true,
                         bool withAssets = true);
  static QString ftsQuery(const QString& text);

  std::optional<HistoryRecord> claimPendingOcr();
  HistoryRecord completeOcr(const QString& id, const QString& text);
  void failOcr(const QString& id);
  void releaseOcr(const QString& id);

  HistoryAiTablesStore& aiTables() { return aiTables_; }

  static const std::int64_t kOcrLeaseMillis = 120'000;

 private:
  bool hasTable(const char* name);
  bool hasColumn(const char* table, const char* column);
  void runBaseScript();
  void runAiChatScript();
  void replaceFts(const HistoryRecord& record);
  void writeFts(std::int64_t rowid, const HistoryRecord& record);
  void tieFtsRowids();
  std::optional<std::int64_t> recordRowid(const QString& id);
  std::vector<SqlValue> recordParameters(const HistoryRecord& record) const;
  std::optional<HistoryRecord> findWhere(const QString& id, bool includeDeleting);
  // streamChunksOfRevision's pass over the table; false for a row it cannot take.
  bool streamChunksFromTable(const std::vector<std::pair<QString, std::int64_t>>& records,
                             const std::function<void(size_t, const std::vector<float>&)>& chunk,
                             std::vector<std::optional<std::int64_t>>& revisions);

  QString path_;
  const common::Clock& clock_;
  SqliteConnection connection_;
  HistoryRecordTally tally_;
  HistoryChunkCache chunkCache_{connection_, QString::fromLatin1(kHistorySemanticModelId)};
  SqliteCountMemo counts_{connection_};
  HistoryOperationJournal journal_{connection_, clock_};
  bool ftsAvailable_ = false;
  HistoryAiTablesStore aiTables_{*this};
};

}  // namespace app
