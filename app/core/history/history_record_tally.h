#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_search_entry.h"
#include "app/core/history/record_revision_set.h"
#include "app/core/history/sqlite_connection.h"

struct sqlite3;

namespace app {

// The per-record facts behind the two counts every listing carries (the active records that pass the
// listing's filters, and the records without a current embedding), kept in memory so that a count
// after this connection's own writes re-reads only the rows those writes touched instead of the whole
// table. SQLite's pre-update hook names every row this connection changes, cascades and statements
// that are later rolled back included (re-reading a row that did not change is harmless). A commit by
// another connection moves data_version; the rows it changed are then taken from the change log that
// triggers in the file keep (every connection writes it, other processes and older builds included),
// and every fact is read again only when the log is missing, pruned past the last position read, or
// names too many rows. Each tally reports how far it has read; rows every reader has read are pruned,
// and a trigger caps the log whatever the readers.
// A schema change (VACUUM too, which may renumber rowids) moves schema_version: then every fact is read
// again. Inside an open transaction nothing is answered.
// Once the smart query has asked for them, each fact also carries the record's search entry, kept up to
// date the same way, so a query scores every record without reading the table.
class HistoryRecordTally {
 public:
  // created_at >= start AND created_at < end
  struct Interval {
    std::int64_t start = 0;
    std::int64_t end = 0;
  };
  struct Filter {
    std::vector<Interval> intervals;
    std::optional<HistoryRecordKind> kind;
  };

  // A record counts as unindexed when `unindexedCandidate`, an SQL condition over the alias r without
  // parameters, holds and neither embedding table (history_embedding_chunks, the older
  // history_embeddings) has a row of the model `modelId` for the record's id and content revision.
  // `withEntries`: the facts can also carry each record's search entry (activeEntries).
  HistoryRecordTally(SqliteConnection& connection, const std::string& unindexedCandidate, SqlValue modelId,
                     bool withEntries = false);
  ~HistoryRecordTally();
  HistoryRecordTally(const HistoryRecordTally&) = delete;
  HistoryRecordTally& operator=(const HistoryRecordTally&) = delete;

  // The same condition written out in SQL over r, the model as ?1: for the count SQL gives when the
  // tally cannot.
  const std::string& unindexedCondition() const { return unindexedCondition_; }

  // Creates the change log, its readers and its triggers where missing, drops the readers of ended
  // processes and the rows every reader has read; runs inside the caller's transaction.
  static void installChangeLog(SqliteConnection& connection);

  // Told, as the facts catch up, which records' embedding rows may have changed (their ids); with
  // nullptr, any record's may have. Runs with the connection's lock held.
  using EmbeddingsChanged = std::function<void(const std::set<std::string>* recordIds)>;
  void onEmbeddingsChanged(EmbeddingsChanged listener) { embeddingsChanged_ = std::move(listener); }
  // Brings the facts up to date; false when they cannot be (see below). Callers hold the lock.
  bool refresh() { return bringUpToDate(); }

  // Callers hold the connection's lock. None when the answer has to come from SQL: inside a
  // transaction, when another connection committed while the facts were read, or when a filter
  // compares times that a row does not store as integers.
  std::optional<std::int64_t> countActive(const Filter& filter);
  std::optional<std::int64_t> countUnindexed();
  // The search entries of the active records that pass the filter, in rowid order, shared with the
  // facts: later changes leave the ones handed out as they were. None when the counts would be none,
  // or when a row is not a readable record (SQL then gives the error).
  std::optional<HistorySearchEntries> activeEntries(const Filter& filter);

 private:
  struct Fact {
    std::int64_t rowid = 0;
    std::int64_t createdAt = 0;
    int kind = -1;  // HistoryRecordKind as an integer; -1 for any other stored text
    bool active = false;
    bool integerTime = false;
    bool unindexed = false;
    std::optional<HistorySearchEntry> entry;  // while entries are kept; none for an unreadable row
  };
  struct Stamp {
    std::int64_t dataVersion = 0;
    std::int64_t schemaVersion = 0;
    bool operator==(const Stamp&) const = default;
  };
  // Rows this connection touched since the facts were last brought up to date.
  struct Touched {
    std::set<std::int64_t> rowids;
    std::set<std::string> recordIds;  // record_id values of embedding rows
    bool tooMany = false;             // or something that calls for a full read
    bool empty() const { return rowids.empty() && recordIds.empty() && !tooMany; }
  };

  static void preupdate(void* self, sqlite3* db, int op, const char* database, const char* table,
                        long long oldRowid, long long newRowid);  // sqlite3_int64
  void noteChange(sqlite3* db, int op, const char* table, std::int64_t oldRowid, std::int64_t newRowid);
  void noteRecordId(sqlite3* db, bool before, int column);

  bool bringUpToDate();
  // The facts to change: copied first while entries handed out still point into them.
  std::vector<Fact>& ownedFacts();
  Stamp stamp();
  // With `lookupsInSql` false the unindexed column holds the candidate condition alone, for a look-up of
  // the record's id and content revision, which follow it, in the embedded revisions. While entries are
  // kept, historyRowColumns() come last, from kEntryColumn on.
  std::string factsSelect(bool lookupsInSql = true) const;
  Fact factFromRow(const SqliteStatement& row) const;
  // The fact of a row with, while entries are kept, its entry.
  Fact factWithEntry(const SqliteStatement& row) const;
  // Candidate rows of a range whose (record id, content revision) await the look-up in the embedded
  // revisions: the ids side by side in one buffer, so a row costs no allocation.
  struct PendingLookups {
    struct Key {
      size_t fact = 0;  // index in the facts read
      std::uint32_t offset = 0, length = 0;
      std::int64_t revision = 0;
    };
    std::string ids;
    std::vector<Key> keys;
  };
  struct RangePart {
    std::vector<Fact> facts;
    PendingLookups pending;
  };
  // Reads `select` (a statement over history_records r, ?1 the model, without WHERE or ORDER BY) in rowid
  // order: for a large table in rowid slices side by side, read by readers on the thread pool, each with
  // a read-only connection of its own (WAL lets readers of one file run together), and by this thread
  // with this connection once `meanwhile` is done. `read` steps through one slice's rows and may run
  // on any thread. `meanwhile` runs on this thread, with this connection, while the slices are read
  // (before them when this connection reads them alone).
  using RangeReader = std::function<void(SqliteStatement& rows, RangePart& into)>;
  // The slices' parts come back in rowid order, each passed to `settle` once meanwhile has returned
  // (on any thread, right after its slice where it can be).
  std::vector<RangePart> readRanges(const std::string& select, const RangeReader& read,
                                    const std::function<void()>& meanwhile = {},
                                    const std::function<void(RangePart&)>& settle = {});
  // Reads a facts row with the candidate condition alone; its look-up, if due, goes to `into.pending`.
  void readFactPendingLookup(const SqliteStatement& row, RangePart& into) const;
  // The (record id, revision) pairs that have an embedding of the model, read in one pass over each
  // embedding table; none when a stored id or revision is of a type the look-up does not compare.
  std::optional<RecordRevisionSet> embeddedRevisions();
  static bool passes(const Fact& fact, const Filter& filter);
  void readAll();
  // Adds every fact's entry to facts that are current; false when the rows do not match them.
  bool attachEntries();
  void reread(const Touched& touched);
  // Adds the rows logged since the last position read; false when the log cannot say.
  bool addLoggedChanges(Touched& touched);
  // The change log's last sequence number; none without a log.
  std::optional<std::int64_t> logHighWater();
  void reportPosition();
  void leaveChangeLog();
  int recordIdColumn(const char* table);

  SqliteConnection& connection_;
  const std::string unindexedCandidate_;
  const std::string unindexedCondition_;
  const std::vector<SqlValue> unindexedParams_;
  const bool hookAvailable_;
  const bool withEntries_;
  EmbeddingsChanged embeddingsChanged_;
  bool keepEntries_ = false;

  // Sorted by rowid; shared with the entries handed out, so changed through ownedFacts() only.
  std::shared_ptr<std::vector<Fact>> facts_;
  Stamp stamp_;
  std::optional<std::int64_t> changeSeq_;    // the log position the facts include; none without a log
  std::optional<std::int64_t> reportedSeq_;  // the position last stored in history_change_readers
  std::optional<std::int64_t> readerId_;     // this tally's row there
  std::int64_t nonIntegerTimes_ = 0;
  // Where record_id sits in each embedding table, as of the last full read (-1: no such column).
  int chunkRecordIdColumn_ = -1;
  int legacyRecordIdColumn_ = -1;

  std::mutex touchedMutex_;  // the hook may run on any thread that writes through the connection
  Touched touched_;
};

}  // namespace app
