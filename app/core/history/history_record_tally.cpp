// The pre-update hook is declared only with this switch; Debian's libsqlite3 is built with it and
// the constructor checks that the library in use has it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "app/core/history/history_record_tally.h"

#include <sqlite3.h>

#include <signal.h>
#include <unistd.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QFuture>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <cerrno>
#include <limits>

#include "app/core/history/history_record_row.h"
#include "common/log.h"

namespace app {
namespace {

constexpr HistoryRecordKind kKinds[] = {HistoryRecordKind::capture, HistoryRecordKind::ocr,
                                        HistoryRecordKind::translation, HistoryRecordKind::annotation,
                                        HistoryRecordKind::color};
// Beyond this many touched rows one full read is cheaper than the lookups.
constexpr size_t kMaxTouched = 2000;
// Values per re-read statement.
constexpr size_t kBatch = 400;
// Where a facts row's historyRowColumns() begin, after the facts' own.
constexpr int kEntryColumn = 8;
// Rowids each reader of a full read takes at least: below two readers' worth, one connection reads all.
constexpr std::uint64_t kRowsPerReader = 8192;
// Rowids per slice of a full read, and slices per reader at most.
constexpr std::uint64_t kRowsPerSlice = 1024;
constexpr std::uint64_t kSlicesPerReader = 16;
constexpr std::uint64_t kMaxRangedSpan = std::uint64_t{1} << 40;
constexpr std::uint64_t kMaxPresized = std::uint64_t{1} << 17;

// Rows the change log keeps at most, whoever writes (older builds too: the cap is a trigger in the file).
// Above kMaxTouched, so a reader that could still use a row never loses it to the cap.
constexpr int kLogCap = 5000;
// Rows a reader consumes between two reports of its position.
constexpr std::int64_t kReportEvery = 64;

// The three triggers that log a table's writes by record id; short names the triggers.
std::string recordIdLogTriggers(const std::string& table, const std::string& shortName) {
  std::string script;
  const auto trigger = [&](const char* event, const char* when, const char* ids) {
    script += "CREATE TRIGGER IF NOT EXISTS history_" + shortName + "_logged_" + event + " AFTER " + when + " ON " +
              table + " BEGIN\n  INSERT INTO history_record_changes (record_id) " + ids + ";\nEND;\n";
  };
  trigger("insert", "INSERT", "VALUES (new.record_id)");
  trigger("update", "UPDATE", "SELECT old.record_id UNION SELECT new.record_id");
  trigger("delete", "DELETE", "VALUES (old.record_id)");
  return script;
}

// The change log: every write to a table the facts read adds the rows it touched, whichever
// connection or build writes. Readers report how far they have read; rows every reader has read go.
// Sequence numbers are never reused (AUTOINCREMENT), so a reader sees a pruned row as a gap.
const std::string kChangeLogScript = R"SQL(
CREATE TABLE IF NOT EXISTS history_record_changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  record_rowid INTEGER,
  record_id TEXT
);
CREATE TABLE IF NOT EXISTS history_change_readers (
  reader INTEGER PRIMARY KEY,
  seq INTEGER NOT NULL,
  pid INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS history_record_changes_capped AFTER INSERT ON history_record_changes BEGIN
  DELETE FROM history_record_changes WHERE seq <= new.seq - )SQL" + std::to_string(kLogCap) + R"SQL(;
END;
CREATE TRIGGER IF NOT EXISTS history_records_logged_replaced BEFORE INSERT ON history_records BEGIN
  INSERT INTO history_record_changes (record_rowid) SELECT rowid FROM history_records WHERE id = new.id;
END;
CREATE TRIGGER IF NOT EXISTS history_records_logged_insert AFTER INSERT ON history_records BEGIN
  INSERT INTO history_record_changes (record_rowid) VALUES (new.rowid);
END;
CREATE TRIGGER IF NOT EXISTS history_records_logged_update AFTER UPDATE ON history_records BEGIN
  INSERT INTO history_record_changes (record_rowid) SELECT old.rowid UNION SELECT new.rowid;
END;
CREATE TRIGGER IF NOT EXISTS history_records_logged_delete AFTER DELETE ON history_records BEGIN
  INSERT INTO history_record_changes (record_rowid) VALUES (old.rowid);
END;
)SQL" + recordIdLogTriggers("history_embedding_chunks", "chunks") +
                                     recordIdLogTriggers("history_embeddings", "embeddings");

constexpr const char* kPruneConsumed =
    "DELETE FROM history_record_changes WHERE seq <= (SELECT MIN(seq) FROM history_change_readers)";

// Sets the connection's busy timeout to zero for its lifetime: a busy file is skipped, not waited for.
class NoBusyWait {
 public:
  explicit NoBusyWait(SqliteConnection& connection) : connection_(connection) {
    auto current = connection_.prepare("PRAGMA busy_timeout");
    if (current.step()) previous_ = static_cast<int>(optionalInt(current.value(0), "busy_timeout").value_or(0));
    sqlite3_busy_timeout(connection_.handle(), 0);
  }
  ~NoBusyWait() { sqlite3_busy_timeout(connection_.handle(), previous_); }
  NoBusyWait(const NoBusyWait&) = delete;
  NoBusyWait& operator=(const NoBusyWait&) = delete;

 private:
  SqliteConnection& connection_;
  int previous_ = 0;
};

bool processAlive(std::int64_t pid) {
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
         (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

bool isTable(const char* table, const char* name) { return sqlite3_stricmp(table, name) == 0; }

// Both embedding tables, old and new, hold record_id, model_id and revision.
constexpr const char* kEmbeddingTables[] = {"history_embedding_chunks", "history_embeddings"};

// The candidate and, per record, one index look-up in each embedding table: for the few rows a re-read
// touches. A full read takes the embedded revisions in one pass instead.
std::string withLookups(const std::string& candidate) {
  std::string condition = candidate;
  for (const char* table : kEmbeddingTables) {
    condition += std::string(" AND NOT EXISTS (SELECT 1 FROM ") + table +
                 " e WHERE e.record_id = r.id AND e.model_id = ?1 AND e.revision = r.content_revision)";
  }
  return condition;
}

}  // namespace

HistoryRecordTally::HistoryRecordTally(SqliteConnection& connection, const std::string& unindexedCandidate,
                                       SqlValue modelId, bool withEntries)
    : connection_(connection),
      unindexedCandidate_("(" + unindexedCandidate + ")"),
      unindexedCondition_(withLookups(unindexedCandidate_)),
      unindexedParams_{std::move(modelId)},
      hookAvailable_(sqlite3_compileoption_used("ENABLE_PREUPDATE_HOOK") != 0),
      withEntries_(withEntries) {
  if (hookAvailable_) sqlite3_preupdate_hook(connection_.handle(), &HistoryRecordTally::preupdate, this);
}

HistoryRecordTally::~HistoryRecordTally() {
  leaveChangeLog();
  if (hookAvailable_) sqlite3_preupdate_hook(connection_.handle(), nullptr, nullptr);
}

void HistoryRecordTally::preupdate(void* self, sqlite3* db, int op, const char*, const char* table,
                                   sqlite3_int64 oldRowid, sqlite3_int64 newRowid) {
  static_cast<HistoryRecordTally*>(self)->noteChange(db, op, table, oldRowid, newRowid);
}

// Runs inside SQLite before each row change; must not use the connection.
void HistoryRecordTally::noteChange(sqlite3* db, int op, const char* table, std::int64_t oldRowid,
                                    std::int64_t newRowid) {
  std::lock_guard lock(touchedMutex_);
  if (touched_.tooMany) return;
  if (isTable(table, "history_records")) {
    if (op != SQLITE_INSERT) touched_.rowids.insert(oldRowid);
    if (op != SQLITE_DELETE) touched_.rowids.insert(newRowid);
  } else if (isTable(table, "history_embedding_chunks") || isTable(table, "history_embeddings")) {
    const int column = isTable(table, "history_embeddings") ? legacyRecordIdColumn_ : chunkRecordIdColumn_;
    if (op != SQLITE_INSERT) noteRecordId(db, true, column);
    if (op != SQLITE_DELETE) noteRecordId(db, false, column);
  } else {
    return;
  }
  if (touched_.rowids.size() + touched_.recordIds.size() > kMaxTouched) touched_.tooMany = true;
}

void HistoryRecordTally::noteRecordId(sqlite3* db, bool before, int column) {
  sqlite3_value* value = nullptr;
  const int rc = column < 0 ? SQLITE_ERROR
                 : before   ? sqlite3_preupdate_old(db, column, &value)
                            : sqlite3_preupdate_new(db, column, &value);
  if (rc != SQLITE_OK || !value) {
    touched_.tooMany = true;
    return;
  }
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return;  // equal to no record id
    case SQLITE_TEXT:
      touched_.recordIds.emplace(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                 static_cast<size_t>(sqlite3_value_bytes(value)));
      return;
    default: touched_.tooMany = true;  // a text column holding a blob: not worth matching by hand
  }
}

void HistoryRecordTally::installChangeLog(SqliteConnection& connection) {
  connection.exec(kChangeLogScript.c_str());
  // Readers of processes that ended without saying so (a crash) would hold the log back.
  std::vector<SqlValue> gone;
  {
    auto readers = connection.prepare("SELECT reader, pid FROM history_change_readers");
    while (readers.step()) {
      if (!processAlive(optionalInt(readers.value(1), "pid").value_or(0))) gone.push_back(readers.value(0));
    }
  }
  for (const SqlValue& reader : gone) connection.run("DELETE FROM history_change_readers WHERE reader = ?", {reader});
  connection.exec(kPruneConsumed);
}

std::optional<std::int64_t> HistoryRecordTally::logHighWater() {
  {
    auto exists = connection_.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'history_record_changes'");
    if (!exists.step()) return std::nullopt;
  }
  // The highest sequence number ever given, pruned rows included; none given yet when there is no row.
  auto high = connection_.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'history_record_changes'");
  return high.step() ? optionalInt(high.value(0), "seq").value_or(0) : 0;
}

bool HistoryRecordTally::addLoggedChanges(Touched& touched) {
  if (!changeSeq_) return false;
  const std::optional<std::int64_t> high = logHighWater();
  if (!high || *high < *changeSeq_ || *high - *changeSeq_ > static_cast<std::int64_t>(kMaxTouched)) return false;
  auto logged = connection_.prepare(
      "SELECT seq, record_rowid, record_id FROM history_record_changes WHERE seq > ? AND seq <= ? ORDER BY seq");
  logged.bindAll({*changeSeq_, *high});
  std::int64_t expected = *changeSeq_ + 1;
  while (logged.step()) {
    // A gap is rows pruned before this reader read them.
    if (std::get<std::int64_t>(logged.value(0)) != expected) return false;
    ++expected;
    if (const auto rowid = optionalInt(logged.value(1), "record_rowid")) touched.rowids.insert(*rowid);
    if (const auto id = optionalText(logged.value(2), "record_id")) touched.recordIds.insert(id->toStdString());
  }
  if (expected != *high + 1 || touched.rowids.size() + touched.recordIds.size() > kMaxTouched) return false;
  changeSeq_ = high;
  return true;
}

void HistoryRecordTally::reportPosition() {
  const NoBusyWait noWait(connection_);
  try {
    connection_.exec("BEGIN IMMEDIATE");
    try {
      const std::int64_t pid = ::getpid();
      const bool updated =
          readerId_ && connection_.run("UPDATE history_change_readers SET seq = ?, pid = ? WHERE reader = ?",
                                       {*changeSeq_, pid, *readerId_}) > 0;
      if (!updated) {
        connection_.run("INSERT INTO history_change_readers (seq, pid) VALUES (?, ?)", {*changeSeq_, pid});
        readerId_ = sqlite3_last_insert_rowid(connection_.handle());
      }
      connection_.exec(kPruneConsumed);
      connection_.exec("COMMIT");
    } catch (const SqliteError&) {
      connection_.exec("ROLLBACK");
      throw;
    }
    reportedSeq_ = changeSeq_;
  } catch (const SqliteError& e) {
    common::debugLog("history", QStringLiteral("change log position not stored: %1").arg(QString::fromUtf8(e.what())));
  }
}

void HistoryRecordTally::leaveChangeLog() {
  if (!readerId_ || sqlite3_get_autocommit(connection_.handle()) == 0) return;
  try {
    const NoBusyWait noWait(connection_);
    connection_.run("DELETE FROM history_change_readers WHERE reader = ?", {*readerId_});
    connection_.exec(kPruneConsumed);
  } catch (const SqliteError&) {
    // Left to the next open, which drops readers of ended processes.
  }
}

HistoryRecordTally::Stamp HistoryRecordTally::stamp() {
  const auto read = [&](const char* pragma) {
    auto stmt = connection_.prepare(pragma);
    return stmt.step() ? optionalInt(stmt.value(0), pragma).value_or(0) : 0;
  };
  const std::int64_t data = read("PRAGMA data_version");
  return Stamp{data, read("PRAGMA schema_version")};
}

std::string HistoryRecordTally::factsSelect(bool lookupsInSql) const {
  std::string kind = "CASE r.kind";
  for (HistoryRecordKind k : kKinds) {
    kind += " WHEN '" + nameOf(k).toStdString() + "' THEN " + std::to_string(static_cast<int>(k));
  }
  kind += " ELSE -1 END";
  const std::string unindexed = lookupsInSql ? "(" + unindexedCondition_ + ")" : unindexedCandidate_;
  return "SELECT r.rowid, r.lifecycle_state = 'active', " + kind + ", r.created_at, typeof(r.created_at) = 'integer', " +
         unindexed + ", r.id, r.content_revision" + (keepEntries_ ? ", " + historyRowColumns() : "") +
         " FROM history_records r";
}

HistoryRecordTally::Fact HistoryRecordTally::factFromRow(const SqliteStatement& row) const {
  const auto flag = [&](int column) {
    const SqlValue v = row.value(column);
    return std::holds_alternative<std::int64_t>(v) && std::get<std::int64_t>(v) != 0;
  };
  Fact fact;
  fact.rowid = std::get<std::int64_t>(row.value(0));
  fact.active = flag(1);
  fact.kind = static_cast<int>(std::get<std::int64_t>(row.value(2)));
  fact.integerTime = flag(4);
  if (fact.integerTime) fact.createdAt = std::get<std::int64_t>(row.value(3));
  fact.unindexed = flag(5);
  return fact;
}

HistoryRecordTally::Fact HistoryRecordTally::factWithEntry(const SqliteStatement& row) const {
  Fact fact = factFromRow(row);
  if (keepEntries_) fact.entry = historySearchEntryFromRow(row, kEntryColumn);
  return fact;
}

void HistoryRecordTally::readFactPendingLookup(const SqliteStatement& row, RangePart& into) const {
  into.facts.push_back(factWithEntry(row));
  if (!into.facts.back().unindexed) return;
  // Stored as anything but text and integer, the pair equals no key: the set holds only those.
  const std::optional<QByteArrayView> id = row.textBytes(6);
  if (!id || row.columnType(7) != SQLITE_INTEGER) return;
  PendingLookups& pending = into.pending;
  if (pending.ids.size() + static_cast<size_t>(id->size()) > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("record tally: record ids too long");
  pending.keys.push_back({into.facts.size() - 1, static_cast<std::uint32_t>(pending.ids.size()),
                          static_cast<std::uint32_t>(id->size()), std::get<std::int64_t>(row.value(7))});
  pending.ids.append(id->data(), static_cast<size_t>(id->size()));
}

std::vector<HistoryRecordTally::RangePart> HistoryRecordTally::readRanges(const std::string& select,
                                                                         const RangeReader& read,
                                                                         const std::function<void()>& meanwhile,
                                                                         const std::function<void(RangePart&)>& settle) {
  const std::string ranged = select + " WHERE r.rowid BETWEEN ?2 AND ?3 ORDER BY r.rowid";
  const auto readRange = [&](SqliteStatement& rows, std::int64_t first, std::int64_t last) {
    std::vector<SqlValue> params = unindexedParams_;
    params.insert(params.end(), {first, last});
    rows.reset();
    rows.bindAll(params);
    RangePart part;
    // Rowids are mostly dense: the range's width is about its row count.
    part.facts.reserve(static_cast<size_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1, 2 * kRowsPerSlice)));
    read(rows, part);
    return part;
  };
  const auto onThisConnection = [&](std::int64_t first, std::int64_t last) {
    auto rows = connection_.prepare(ranged.c_str());
    std::vector<RangePart> whole;
    whole.push_back(readRange(rows, first, last));
    if (settle) settle(whole.front());
    return whole;
  };
  const auto alone = [&](std::int64_t first, std::int64_t last) {
    if (meanwhile) meanwhile();
    return onThisConnection(first, last);
  };
  std::int64_t low = 0, high = -1;
  {
    // Each bound on its own: SQLite answers a lone min() or max() from the b-tree's edge, both together
    // by scanning every row.
    auto bounds = connection_.prepare(
        "SELECT (SELECT min(rowid) FROM history_records), (SELECT max(rowid) FROM history_records)");
    if (bounds.step() && bounds.columnType(0) == SQLITE_INTEGER) {
      low = std::get<std::int64_t>(bounds.value(0));
      high = std::get<std::int64_t>(bounds.value(1));
    }
  }
  const char* file = sqlite3_db_filename(connection_.handle(), "main");
  if (high < low) return alone(1, 0);
  const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
  const size_t threads = static_cast<size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
  const size_t readers = std::clamp<std::uint64_t>(span / kRowsPerReader, 1, threads);
  // Rowids far apart (span 0 is all of them) say nothing of where the rows lie: one reader.
  if (readers == 1 || span == 0 || span > kMaxRangedSpan || !file || !*file) return alone(low, high);

  // Many more slices than readers, each taken by whichever reader is free: a reader the machine's other
  // work holds up takes fewer, instead of the whole read waiting for its one large range.
  const size_t slices = std::clamp<std::uint64_t>(span / kRowsPerSlice, readers, readers * kSlicesPerReader);
  const QString path = QString::fromUtf8(file);
  std::vector<RangePart> parts(slices);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  // Each part is settled once, by whichever thread first has both the part and meanwhile's result: a
  // reader right after its slice, this thread for the slices read before meanwhile returned.
  std::vector<std::atomic<bool>> sliceRead(slices), settled(slices);
  std::atomic<bool> settling{false};
  const auto settleOnce = [&](size_t k) {
    if (settle && !settled[k].exchange(true)) settle(parts[k]);
  };
  const auto takeSlices = [&](SqliteStatement& rows) {
    for (size_t k = next++; k < slices; k = next++) {
      parts[k] = readRange(rows, low + static_cast<std::int64_t>(span * k / slices),
                           low + static_cast<std::int64_t>(span * (k + 1) / slices) - 1);
      sliceRead[k] = true;
      if (settling) settleOnce(k);
    }
  };
  const auto giveUp = [&] {
    failed = true;
    next = slices;  // the others stop after their current slice
  };
  std::vector<size_t> indexes(readers);
  QFuture<void> reading = QtConcurrent::map(indexes, [&](size_t) {
    if (next >= slices) return;  // all taken before this reader started: no connection needed
    try {
      // Without a mapping of the file: each reader reads its pages once, and copying them costs less
      // than mapping them anew for every reader.
      SqliteConnection reader(path, SqliteConnection::Access::readOnly);
      auto rows = reader.prepare(ranged.c_str());
      takeSlices(rows);
    } catch (...) {
      giveUp();
    }
  });
  try {
    if (meanwhile) meanwhile();
  } catch (...) {
    giveUp();
    reading.waitForFinished();  // the readers use this frame's locals
    throw;
  }
  // Then this thread settles the slices read so far and reads slices too, with this connection.
  try {
    settling = true;
    for (size_t k = 0; k < slices; ++k)
      if (sliceRead[k]) settleOnce(k);
    auto rows = connection_.prepare(ranged.c_str());
    takeSlices(rows);
  } catch (...) {
    giveUp();
  }
  reading.waitForFinished();
  // A reader that could not open or read the file: this connection reads it alone, and its error,
  // if it has one, is the one reported.
  if (failed) return onThisConnection(low, high);
  for (size_t k = 0; k < slices; ++k) settleOnce(k);
  return parts;
}

int HistoryRecordTally::recordIdColumn(const char* table) {
  const std::string sql = std::string("PRAGMA table_info('") + table + "')";  // fixed table names only
  auto stmt = connection_.prepare(sql.c_str());
  while (stmt.step()) {
    if (optionalText(stmt.value("name"), "name") == QStringLiteral("record_id")) {
      return static_cast<int>(optionalInt(stmt.value("cid"), "cid").value_or(-1));
    }
  }
  return -1;
}

std::optional<RecordRevisionSet> HistoryRecordTally::embeddedRevisions() {
  // Sized for the rows the tables' rowids span, which costs two b-tree edges each, instead of growing
  // it row by row; a sparse table is sized for kMaxPresized keys at most.
  std::uint64_t expected = 0;
  for (const char* table : kEmbeddingTables) {
    const std::string name(table);
    auto span = connection_.prepare(
        ("SELECT (SELECT max(rowid) FROM " + name + ") - (SELECT min(rowid) FROM " + name + ") + 1").c_str());
    if (span.step() && span.columnType(0) == SQLITE_INTEGER) {
      expected += static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::get<std::int64_t>(span.value(0))));
    }
  }
  RecordRevisionSet embedded(static_cast<size_t>(std::min(expected, kMaxPresized)));
  for (const char* table : kEmbeddingTables) {
    auto stmt = connection_.prepare((std::string("SELECT record_id, revision FROM ") + table + " WHERE model_id = ?1").c_str());
    stmt.bindAll(unindexedParams_);
    while (stmt.step()) {
      const int idType = stmt.columnType(0), revisionType = stmt.columnType(1);
      if (idType == SQLITE_NULL || revisionType == SQLITE_NULL) continue;  // equal to nothing
      // Other types compare by SQLite's rules across storage classes: left to its look-ups.
      if (idType != SQLITE_TEXT || revisionType != SQLITE_INTEGER) return std::nullopt;
      const QByteArrayView id = *stmt.textBytes(0);
      embedded.insert(std::string_view(id.data(), static_cast<size_t>(id.size())),
                      std::get<std::int64_t>(stmt.value(1)));
    }
  }
  return embedded;
}

void HistoryRecordTally::readAll() {
  {
    const int chunks = recordIdColumn("history_embedding_chunks");
    const int legacy = recordIdColumn("history_embeddings");
    std::lock_guard lock(touchedMutex_);
    chunkRecordIdColumn_ = chunks;
    legacyRecordIdColumn_ = legacy;
  }
  // The embedded revisions are read while the ranges are, and each slice's candidates looked up in them
  // as soon as both are there.
  std::optional<RecordRevisionSet> embedded;
  std::vector<RangePart> parts = readRanges(
      factsSelect(false), [&](SqliteStatement& rows, RangePart& into) { while (rows.step()) readFactPendingLookup(rows, into); },
      [&] { embedded = embeddedRevisions(); },
      [&](RangePart& part) {
        if (!embedded) return;
        const std::string_view ids(part.pending.ids);
        for (const PendingLookups::Key& key : part.pending.keys)
          part.facts[key.fact].unindexed = !embedded->contains(ids.substr(key.offset, key.length), key.revision);
      });
  if (!embedded) {
    parts = readRanges(factsSelect(true), [&](SqliteStatement& rows, RangePart& into) {
      while (rows.step()) into.facts.push_back(factWithEntry(rows));
    });
  }
  std::vector<Fact> facts;
  facts.reserve(std::accumulate(parts.begin(), parts.end(), size_t{0},
                                [](size_t n, const RangePart& p) { return n + p.facts.size(); }));
  for (RangePart& part : parts) std::move(part.facts.begin(), part.facts.end(), std::back_inserter(facts));
  facts_ = std::make_shared<std::vector<Fact>>(std::move(facts));
  changeSeq_ = logHighWater();
}

std::vector<HistoryRecordTally::Fact>& HistoryRecordTally::ownedFacts() {
  // Only this tally hands out shares, under the connection's lock: a count of one stays one.
  if (facts_.use_count() > 1) facts_ = std::make_shared<std::vector<Fact>>(*facts_);
  return *facts_;
}

void HistoryRecordTally::reread(const Touched& touched) {
  std::vector<Fact>& facts = ownedFacts();
  // Touched rowids that no re-read returns belong to rows that are gone.
  std::set<std::int64_t> gone = touched.rowids;
  const auto readWhere = [&](const char* column, const std::vector<SqlValue>& keys) {
    for (size_t from = 0; from < keys.size(); from += kBatch) {
      const size_t to = std::min(keys.size(), from + kBatch);
      std::string list;
      std::vector<SqlValue> params = unindexedParams_;
      for (size_t i = from; i < to; ++i) {
        list += i == from ? "?" : ", ?";
        params.push_back(keys[i]);
      }
      auto stmt = connection_.prepare((factsSelect() + " WHERE r." + column + " IN (" + list + ")").c_str());
      stmt.bindAll(params);
      while (stmt.step()) {
        const Fact fact = factWithEntry(stmt);
        gone.erase(fact.rowid);
        const auto at = std::lower_bound(facts.begin(), facts.end(), fact.rowid,
                                         [](const Fact& f, std::int64_t rowid) { return f.rowid < rowid; });
        if (at != facts.end() && at->rowid == fact.rowid) {
          *at = fact;
        } else {
          facts.insert(at, fact);
        }
      }
    }
  };
  readWhere("rowid", {touched.rowids.begin(), touched.rowids.end()});
  std::vector<SqlValue> ids;
  for (const std::string& id : touched.recordIds) ids.emplace_back(QString::fromStdString(id));
  readWhere("id", ids);
  std::erase_if(facts, [&](const Fact& f) { return gone.contains(f.rowid); });
}

bool HistoryRecordTally::bringUpToDate() {
  if (!hookAvailable_ || sqlite3_get_autocommit(connection_.handle()) == 0) return false;
  const Stamp before = stamp();
  Touched touched;
  {
    std::lock_guard lock(touchedMutex_);
    std::swap(touched, touched_);
  }
  try {
    const bool otherCommitted = before.dataVersion != stamp_.dataVersion;
    bool full = !facts_ || before.schemaVersion != stamp_.schemaVersion || touched.tooMany;
    if (!full && otherCommitted) full = !addLoggedChanges(touched);
    if (full) {
      if (embeddingsChanged_) embeddingsChanged_(nullptr);
      readAll();
    } else if (!touched.empty()) {
      if (embeddingsChanged_ && !touched.recordIds.empty()) embeddingsChanged_(&touched.recordIds);
      reread(touched);
      // With no other commit, every row logged since is one of this connection's own, named by the hook.
      if (!otherCommitted && changeSeq_) changeSeq_ = logHighWater();
    }
  } catch (...) {
    facts_.reset();
    if (embeddingsChanged_) embeddingsChanged_(nullptr);
    throw;
  }
  // Another connection committed while the rows were read: the facts may mix two states.
  if (stamp() != before) {
    facts_.reset();
    return false;
  }
  stamp_ = before;
  if (changeSeq_ && (!reportedSeq_ || *changeSeq_ - *reportedSeq_ >= kReportEvery)) reportPosition();
  nonIntegerTimes_ = std::count_if(facts_->begin(), facts_->end(), [](const Fact& f) { return !f.integerTime; });
  return true;
}

bool HistoryRecordTally::passes(const Fact& f, const Filter& filter) {
  if (!f.active || (filter.kind && f.kind != static_cast<int>(*filter.kind))) return false;
  return std::all_of(filter.intervals.begin(), filter.intervals.end(),
                     [&](const Interval& i) { return f.createdAt >= i.start && f.createdAt < i.end; });
}

std::optional<std::int64_t> HistoryRecordTally::countActive(const Filter& filter) {
  if (!bringUpToDate()) return std::nullopt;
  if (!filter.intervals.empty() && nonIntegerTimes_ > 0) return std::nullopt;
  return std::count_if(facts_->begin(), facts_->end(), [&](const Fact& f) { return passes(f, filter); });
}

std::optional<HistorySearchEntries> HistoryRecordTally::activeEntries(const Filter& filter) {
  if (!withEntries_) return std::nullopt;
  if (!keepEntries_) {
    const bool hadFacts = facts_ != nullptr;
    keepEntries_ = true;
    // Facts a listing already counted only lack their entries; else the next bring-up reads every row
    // with its entry.
    if (hadFacts && !(bringUpToDate() && attachEntries())) facts_.reset();
  }
  if (!bringUpToDate()) return std::nullopt;
  if (!filter.intervals.empty() && nonIntegerTimes_ > 0) return std::nullopt;
  std::vector<const HistorySearchEntry*> entries;
  entries.reserve(facts_->size());
  for (const Fact& f : *facts_) {
    if (!passes(f, filter)) continue;
    if (!f.entry) return std::nullopt;
    entries.push_back(&*f.entry);
  }
  return HistorySearchEntries(facts_, std::move(entries));
}

// One pass over the rows for their entries alone: the facts' other fields, the unindexed flags with their
// look-ups per record above all, are current already.
bool HistoryRecordTally::attachEntries() {
  const Stamp before = stamp();
  if (before != stamp_) return false;
  std::vector<RangePart> parts = readRanges(
      "SELECT r.rowid, " + historyRowColumns() + " FROM history_records r", [](SqliteStatement& rows, RangePart& into) {
        while (rows.step()) {
          Fact fact;
          fact.rowid = std::get<std::int64_t>(rows.value(0));
          fact.entry = historySearchEntryFromRow(rows, 1);
          into.facts.push_back(std::move(fact));
        }
      });
  std::vector<Fact>& facts = ownedFacts();
  size_t at = 0;
  for (RangePart& part : parts) {
    for (Fact& read : part.facts) {
      if (at == facts.size() || facts[at].rowid != read.rowid) return false;
      facts[at++].entry = std::move(read.entry);
    }
  }
  return at == facts.size() && stamp() == before;
}

std::optional<std::int64_t> HistoryRecordTally::countUnindexed() {
  if (!bringUpToDate()) return std::nullopt;
  return std::count_if(facts_->begin(), facts_->end(), [](const Fact& f) { return f.unindexed; });
}

}  // namespace app
