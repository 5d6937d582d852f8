#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_record_row.h"
#include "app/core/history/history_record_tally.h"
#include "app/core/history/history_test_support.h"

namespace app {
namespace {

using testing::scalar;

constexpr const char* kCandidate = "r.lifecycle_state = 'active' AND r.kind != 'color'";
// The tally's meaning of unindexed, written out in SQL: the truth its counts are held against.
constexpr const char* kUnindexed =
    "r.lifecycle_state = 'active' AND r.kind != 'color' AND NOT EXISTS (SELECT 1 FROM history_embedding_chunks c "
    "WHERE c.record_id = r.id AND c.model_id = ?1 AND c.revision = r.content_revision) AND NOT EXISTS (SELECT 1 "
    "FROM history_embeddings e WHERE e.record_id = r.id AND e.model_id = ?1 AND e.revision = r.content_revision)";

// A history file with the real schema, written through a connection of its own whose tally is under
// test; the true counts come from a separate read-only connection.
class HistoryRecordTallyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryDatabase(path).initialize();
    connection = std::make_unique<SqliteConnection>(path);
    connection->exec("PRAGMA foreign_keys=ON;");
    tally = std::make_unique<HistoryRecordTally>(*connection, kCandidate, QStringLiteral("m"));
  }

  void insert(const char* id, const char* kind, std::int64_t createdAt) {
    connection->run("INSERT INTO history_records (id, kind, title, created_at, updated_at) VALUES (?, ?, 't', ?, ?)",
                    {QString::fromLatin1(id), QString::fromLatin1(kind), createdAt, createdAt});
  }
  void chunk(const char* id, std::int64_t revision) {
    connection->run(
        "INSERT INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, vector) "
        "VALUES (?, 'm', ?, 0, 1, x'0000803f')",
        {QString::fromLatin1(id), revision});
  }

  // Every count the tally gives must be an answer (not a hand-back to SQL) and equal the file's.
  void expectTrueCounts() {
    const auto truth = [&](const std::string& where) {
      return scalar(path, ("SELECT COUNT(*) FROM history_records r WHERE " + where).c_str());
    };
    HistoryRecordTally::Filter all;
    HistoryRecordTally::Filter captures{{}, HistoryRecordKind::capture};
    HistoryRecordTally::Filter window{{{100, 300}}, std::nullopt};
    HistoryRecordTally::Filter both{{{0, 1000}, {150, 250}}, HistoryRecordKind::ocr};
    EXPECT_EQ(tally->countActive(all), truth("lifecycle_state = 'active'"));
    EXPECT_EQ(tally->countActive(captures), truth("lifecycle_state = 'active' AND kind = 'capture'"));
    EXPECT_EQ(tally->countActive(window), truth("lifecycle_state = 'active' AND created_at >= 100 AND created_at < 300"));
    EXPECT_EQ(tally->countActive(both), truth("lifecycle_state = 'active' AND created_at >= 150 AND created_at < 250 "
                                              "AND kind = 'ocr'"));
    QString unindexed = QString::fromLatin1(kUnindexed);
    unindexed.replace(QStringLiteral("?1"), QStringLiteral("'m'"));
    EXPECT_EQ(tally->countUnindexed(), truth(unindexed.toStdString()));
  }

  QTemporaryDir dir;
  QString path = dir.filePath("history.db");
  std::unique_ptr<SqliteConnection> connection;
  std::unique_ptr<HistoryRecordTally> tally;
};

TEST_F(HistoryRecordTallyTest, FollowsEveryKindOfChange) {
  insert("a", "capture", 100);
  insert("b", "ocr", 200);
  insert("c", "color", 300);
  insert("d", "capture", 400);
  expectTrueCounts();  // the first full read

  std::unique_ptr<SqliteConnection> other;
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"insert", [&] { insert("e", "ocr", 210); }},
      {"update of filtered columns",
       [&] { connection->run("UPDATE history_records SET kind = 'capture', created_at = 250 WHERE id = 'b'"); }},
      {"lifecycle change", [&] { connection->run("UPDATE history_records SET lifecycle_state = 'deleting' WHERE id = 'a'"); }},
      {"embedding written", [&] { chunk("d", 1); }},
      {"content moves past its embedding",
       [&] { connection->run("UPDATE history_records SET content_revision = 2 WHERE id = 'd'"); }},
      {"embedding caught up", [&] { chunk("d", 2); }},
      {"legacy embedding", [&] {
         connection->run("INSERT INTO history_embeddings VALUES ('e', 'm', 1, 1, x'0000803f')");
       }},
      {"every chunk deleted without a condition", [&] { connection->exec("DELETE FROM history_embedding_chunks"); }},
      {"record and, by cascade, its embeddings deleted", [&] {
         chunk("b", 1);
         connection->run("DELETE FROM history_records WHERE id = 'b'");
       }},
      {"rowid of the last row reused", [&] {
         connection->run("DELETE FROM history_records WHERE id = 'e'");
         insert("f", "capture", 260);
       }},
      {"id changed", [&] { connection->run("UPDATE history_records SET id = 'g' WHERE id = 'f'"); }},
      {"transaction rolled back", [&] {
         connection->exec("BEGIN");
         insert("h", "capture", 120);
         connection->run("UPDATE history_records SET lifecycle_state = 'active' WHERE id = 'a'");
         EXPECT_FALSE(tally->countActive({}));  // nothing is answered inside a transaction
         connection->exec("ROLLBACK");
       }},
      {"failed statement inside a committed transaction", [&] {
         connection->exec("BEGIN");
         insert("h", "capture", 120);
         EXPECT_THROW(insert("h", "capture", 130), SqliteError);
         connection->exec("COMMIT");
       }},
      {"replace of a conflicting row", [&] {
         connection->run("INSERT OR REPLACE INTO history_records (id, kind, title, created_at, updated_at) "
                         "VALUES ('h', 'ocr', 't', 180, 180)");
       }},
      {"commit of another connection", [&] {
         other = std::make_unique<SqliteConnection>(path);
         other->run("UPDATE history_records SET kind = 'ocr' WHERE id = 'd'");
         other->run("INSERT INTO history_records (id, kind, title, created_at, updated_at) VALUES "
                    "('i', 'capture', 't', 110, 110)");
       }},
      {"vacuum renumbers rowids", [&] {
         connection->run("DELETE FROM history_records WHERE id = 'c'");
         connection->exec("VACUUM");
       }},
  };
  for (const auto& [name, change] : steps) {
    SCOPED_TRACE(name);
    change();
    expectTrueCounts();
  }
}

// Embedding rows whose id or revision is stored as another type than text and integer compare by
// SQLite's rules: a full read then leaves the look-ups to SQL.
TEST_F(HistoryRecordTallyTest, EmbeddingsOfOtherStoredTypesCountAsSqlCountsThem) {
  insert("a", "capture", 100);
  insert("b", "capture", 200);
  insert("c", "ocr", 300);
  chunk("a", 1);
  connection->exec("PRAGMA foreign_keys=OFF;");  // a blob id names no record
  connection->exec("INSERT INTO history_embedding_chunks VALUES (x'62', 'm', 1, 0, 1, x'0000803f')");
  connection->exec("PRAGMA foreign_keys=ON;");
  connection->exec("INSERT INTO history_embedding_chunks VALUES ('c', 'm', 'one', 0, 1, x'0000803f')");
  // Equal as reals on both sides: indexed.
  insert("d", "ocr", 400);
  connection->exec("UPDATE history_records SET content_revision = 2.5 WHERE id = 'd'");
  connection->exec("INSERT INTO history_embedding_chunks VALUES ('d', 'm', 2.5, 0, 1, x'0000803f')");
  expectTrueCounts();
  EXPECT_EQ(tally->countUnindexed(), 2);
}

TEST_F(HistoryRecordTallyTest, TimesThatAreNotIntegersGoBackToSql) {
  insert("a", "capture", 100);
  connection->run("UPDATE history_records SET created_at = 150.5 WHERE id = 'a'");
  EXPECT_EQ(tally->countActive({}), 1);
  EXPECT_FALSE(tally->countActive({{{100, 200}}, std::nullopt}));
  connection->run("UPDATE history_records SET created_at = 150 WHERE id = 'a'");
  EXPECT_EQ(tally->countActive({{{100, 200}}, std::nullopt}), 1);
}

TEST_F(HistoryRecordTallyTest, ManyTouchedRowsAreReadAgainInFull) {
  EXPECT_EQ(tally->countActive({}), 0);
  connection->exec("BEGIN");
  for (int i = 0; i < 2500; ++i) insert(std::to_string(i).c_str(), i % 2 ? "ocr" : "capture", i);
  connection->exec("COMMIT");
  expectTrueCounts();
}

// Through the database: the listing count and the index status after the database's own writes.
TEST(HistoryDatabaseCounts, ListingCountsFollowOwnWritesAndRollbacks) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  db.insert(testing::sampleRecord("a", 10));
  db.insert(testing::sampleRecord("b", 20, HistoryRecordKind::ocr));
  HistoryQuery ocr;
  ocr.kind = HistoryRecordKind::ocr;
  EXPECT_EQ(db.query(HistoryQuery{}).count, 2);
  EXPECT_EQ(db.query(ocr).count, 1);
  EXPECT_EQ(db.countUnindexed(), 2);
  EXPECT_TRUE(db.saveEmbeddingChunksIfCurrent("b", 1, {{1.0f}}));
  EXPECT_EQ(db.countUnindexed(), 1);
  EXPECT_THROW(db.transaction([&] {
    db.deleteRecordRow("b");
    throw HistoryStateError("roll back");
  }),
               HistoryStateError);
  EXPECT_EQ(db.query(ocr).count, 1);
  EXPECT_EQ(db.countUnindexed(), 1);
  db.transaction([&] { db.deleteRecordRow("b"); });
  EXPECT_EQ(db.query(ocr).count, 0);
  EXPECT_EQ(db.query(HistoryQuery{}).count, 1);
  EXPECT_EQ(db.countUnindexed(), 1);
}

// The entries handed out are the facts' own, not copies: the writes after them, which change and add
// facts, must leave them as they were while the new entries follow the writes.
TEST(HistoryDatabaseCounts, EntriesHandedOutStayAsTheyWereAfterWrites) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  for (int i = 0; i < 3; ++i) db.insert(testing::sampleRecord(QStringLiteral("r%1").arg(i), 10 * (i + 1)));
  HistoryQuery smart;
  smart.text = QStringLiteral("x");
  const auto handedOut = db.smartCandidates(smart);
  ASSERT_TRUE(handedOut);
  std::vector<HistorySearchEntry> asHandedOut;
  for (size_t i = 0; i < handedOut->size(); ++i) asHandedOut.push_back((*handedOut)[i]);

  HistoryRecord changed = *db.find(QStringLiteral("r1"));
  changed.note = QStringLiteral("Changed");
  changed.contentRevision += 1;
  db.save(changed, changed.contentRevision - 1);
  // Enough new rows that a vector holding the facts would have to move them.
  for (int i = 3; i < 200; ++i) db.insert(testing::sampleRecord(QStringLiteral("r%1").arg(i), 10 * (i + 1)));
  const auto now = db.smartCandidates(smart);
  ASSERT_TRUE(now);
  ASSERT_EQ(now->size(), 200u);
  EXPECT_EQ((*now)[1].id, QStringLiteral("r1"));
  EXPECT_TRUE((*now)[1].text.contains(QStringLiteral("changed")));

  ASSERT_EQ(handedOut->size(), asHandedOut.size());
  for (size_t i = 0; i < asHandedOut.size(); ++i) {
    EXPECT_EQ((*handedOut)[i].id, asHandedOut[i].id);
    EXPECT_EQ((*handedOut)[i].text, asHandedOut[i].text);
    EXPECT_EQ((*handedOut)[i].contentRevision, asHandedOut[i].contentRevision);
  }
}

// The smart query's entries of a database, field by field as a fresh open of its file reads them.
void expectSameEntries(HistoryDatabase& db, HistoryDatabase& reloaded, const HistoryQuery& smart) {
  const auto seen = db.smartCandidates(smart);
  const auto truth = reloaded.smartCandidates(smart);
  ASSERT_TRUE(seen && truth);
  ASSERT_EQ(seen->size(), truth->size());
  for (size_t i = 0; i < seen->size(); ++i) {
    const HistorySearchEntry& a = (*seen)[i];
    const HistorySearchEntry& b = (*truth)[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.contentRevision, b.contentRevision);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.scorable, b.scorable);
    EXPECT_EQ(a.colors, b.colors);
  }
}

// Another process's commits reach the open database through the change log: the search entries and
// counts it gives afterwards must equal those of a database opened anew on the same file.
TEST(HistoryDatabaseCounts, OtherConnectionsCommitsMatchAFullReload) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  HistoryDatabase db(path);
  db.initialize();
  for (int i = 0; i < 6; ++i) db.insert(testing::sampleRecord(QStringLiteral("r%1").arg(i), 10 * (i + 1)));
  HistoryQuery smart;
  smart.text = QStringLiteral("x");
  ASSERT_TRUE(db.smartCandidates(smart));  // the first full read, entries included

  SqliteConnection other(path);
  other.exec("PRAGMA foreign_keys=ON;");
  const std::pair<const char*, std::function<void()>> commits[] = {
      {"insert",
       [&] {
         other.run("INSERT INTO history_records (id, kind, title, ocr_text, created_at, updated_at) "
                   "VALUES ('n', 'ocr', 'New', 'Fresh TEXT', 15, 15)");
       }},
      {"update", [&] { other.run("UPDATE history_records SET note = 'Changed', kind = 'ocr' WHERE id = 'r2'"); }},
      {"archive", [&] { other.run("UPDATE history_records SET lifecycle_state = 'deleted' WHERE id = 'r3'"); }},
      {"delete", [&] { other.run("DELETE FROM history_records WHERE id = 'r1'"); }},
      {"replace",
       [&] {
         other.run("INSERT OR REPLACE INTO history_records (id, kind, title, created_at, updated_at) "
                   "VALUES ('r5', 'ocr', 'Replaced', 55, 55)");
       }},
      {"embedding",
       [&] {
         other.run("INSERT INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, "
                   "vector) VALUES ('r4', ?, 1, 0, 1, x'0000803f')",
                   {QString::fromLatin1(kHistorySemanticModelId)});
       }},
      {"several in one transaction",
       [&] {
         other.exec("BEGIN");
         other.run("DELETE FROM history_records WHERE id = 'r0'");
         other.run("UPDATE history_records SET title = 'Renamed', created_at = 5 WHERE id = 'n'");
         other.run("INSERT INTO history_records (id, kind, title, created_at, updated_at) "
                   "VALUES ('m', 'color', 'Blue', 70, 70)");
         other.exec("COMMIT");
       }},
  };
  HistoryQuery ocr;
  ocr.kind = HistoryRecordKind::ocr;
  for (const auto& [name, commit] : commits) {
    SCOPED_TRACE(name);
    commit();
    HistoryDatabase reloaded(path);
    reloaded.initialize();
    expectSameEntries(db, reloaded, smart);
    EXPECT_EQ(db.query(HistoryQuery{}).count, reloaded.query(HistoryQuery{}).count);
    EXPECT_EQ(db.query(ocr).count, reloaded.query(ocr).count);
    EXPECT_EQ(db.countUnindexed(), reloaded.countUnindexed());
  }
}


// One batch of writes as SQL text that any SQLite client can run: inserts, replaces, updates of every
// column the facts and entries read, deletes, embeddings of both tables and id changes, sometimes in a
// transaction that is rolled back.
std::string randomWrites(std::mt19937& random) {
  const auto pick = [&](unsigned n) { return random() % n; };
  const auto id = [&] { return "'r" + std::to_string(pick(30)) + "'"; };
  const auto quoted = [](const char* text) { return std::string("'") + text + "'"; };
  static const char* kinds[] = {"capture", "ocr", "translation", "annotation", "color"};
  static const char* states[] = {"active", "active", "deleting", "deleted"};
  static const char* statuses[] = {"pending", "ready", "skipped"};
  static const char* words[] = {"alpha", "Beta", "report", "会议", "x"};
  const std::string model = std::string("'") + kHistorySemanticModelId + "'";
  const auto record = [&](const char* verb) {
    const std::string at = std::to_string(pick(2000));
    return std::string(verb) + " INTO history_records (id, kind, title, ocr_text, colors_json, created_at, updated_at) "
           "VALUES (" + id() + ", " + quoted(kinds[pick(5)]) + ", " + quoted(words[pick(5)]) + ", " +
           quoted(words[pick(5)]) + ", '[\"#" + std::to_string(100000 + pick(899999)) + "\"]', " + at + ", " + at +
           ");\n";
  };
  std::string sql;
  const unsigned count = 1 + pick(6);
  for (unsigned i = 0; i < count; ++i) {
    switch (pick(14)) {
      case 0:
      case 1: sql += record("INSERT OR IGNORE"); break;
      case 2: sql += record("INSERT OR REPLACE"); break;
      case 3:
        sql += std::string("UPDATE history_records SET ") + (pick(2) ? "title" : pick(2) ? "note" : "ocr_text") + " = " +
               quoted(words[pick(5)]) + " WHERE id = " + id() + ";\n";
        break;
      case 4: sql += "UPDATE OR IGNORE history_records SET kind = " + quoted(kinds[pick(5)]) + " WHERE id = " + id() + ";\n"; break;
      case 5: sql += "UPDATE history_records SET created_at = " + std::to_string(pick(2000)) + " WHERE id = " + id() + ";\n"; break;
      case 6: sql += "UPDATE history_records SET lifecycle_state = " + quoted(states[pick(4)]) + " WHERE id = " + id() + ";\n"; break;
      case 7:
        sql += "UPDATE history_records SET colors_json = '[\"#" + std::to_string(100000 + pick(899999)) +
               "\", {\"argb\": " + std::to_string(pick(100000)) + "}]' WHERE id = " + id() + ";\n";
        break;
      case 8:
        sql += "UPDATE history_records SET content_revision = content_revision + 1, semantic_status = " +
               quoted(statuses[pick(3)]) + " WHERE id = " + id() + ";\n";
        break;
      case 9: sql += "DELETE FROM history_records WHERE id = " + id() + ";\n"; break;
      case 10:
        sql += "INSERT OR REPLACE INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, "
               "vector) SELECT id, " + model + ", content_revision - " + std::to_string(pick(2)) +
               ", 0, 1, x'0000803f' FROM history_records WHERE id = " + id() + ";\n";
        break;
      case 11: sql += "DELETE FROM history_embedding_chunks WHERE record_id = " + id() + ";\n"; break;
      case 12:
        sql += "INSERT OR REPLACE INTO history_embeddings (record_id, model_id, revision, dimensions, vector) SELECT id, " +
               model + ", content_revision, 1, x'0000803f' FROM history_records WHERE id = " + id() + ";\n";
        break;
      default: {
        // Only of a record nothing refers to: the references do not follow a changed id.
        const std::string from = id();
        sql += "UPDATE OR IGNORE history_records SET id = " + id() + " WHERE id = " + from +
               " AND NOT EXISTS (SELECT 1 FROM history_embedding_chunks WHERE record_id = " + from +
               ") AND NOT EXISTS (SELECT 1 FROM history_embeddings WHERE record_id = " + from + ");\n";
      }
    }
  }
  switch (pick(4)) {
    case 0: return "BEGIN;\n" + sql + "COMMIT;\n";
    case 1: return "BEGIN;\n" + sql + "ROLLBACK;\n";
    default: return sql;
  }
}

// What the open database answers must equal what a database opened anew on the file answers.
void expectSameAsFreshOpen(HistoryDatabase& db, const QString& path) {
  HistoryDatabase reloaded(path);
  reloaded.initialize();
  HistoryQuery smart;
  smart.text = QStringLiteral("x");
  expectSameEntries(db, reloaded, smart);
  for (const std::optional<HistoryRecordKind> kind :
       {std::optional<HistoryRecordKind>{}, std::optional{HistoryRecordKind::ocr}, std::optional{HistoryRecordKind::color}}) {
    HistoryQuery listing;
    listing.kind = kind;
    EXPECT_EQ(db.query(listing).count, reloaded.query(listing).count);
  }
  EXPECT_EQ(db.countUnindexed(), reloaded.countUnindexed());
}

// The first smart query after a listing adds the entries to the facts the listing counted.
TEST(HistoryDatabaseCounts, EntriesAfterAListingEqualAFreshRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  HistoryDatabase db(path);
  db.initialize();
  for (int i = 0; i < 6; ++i) {
    HistoryRecord record = testing::sampleRecord(QStringLiteral("r%1").arg(i), 10 * (i + 1),
                                                 i % 3 ? HistoryRecordKind::ocr : HistoryRecordKind::color);
    record.ocrText = QStringLiteral("Text %1").arg(i);
    record.colorsJson = QStringLiteral("[\"#00112%1\"]").arg(i);
    db.insert(record);
  }
  EXPECT_EQ(db.query(HistoryQuery{}).count, 6);
  expectSameAsFreshOpen(db, path);

  HistoryDatabase second(path);
  second.initialize();
  EXPECT_EQ(second.query(HistoryQuery{}).count, 6);
  SqliteConnection other(path);
  other.run("UPDATE history_records SET ocr_text = 'Changed elsewhere' WHERE id = 'r1'");
  expectSameAsFreshOpen(second, path);
}

// Enough rowids for a full read to run several readers side by side, each taking slices of the range:
// straight after open and after a listing, the entries and the unindexed count must be those the rows
// give one by one.
TEST(HistoryDatabaseCounts, RowsReadInRangesEqualTheRowsOneByOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  {
    HistoryDatabase writer(path);
    writer.initialize();
    const QString model = QString::fromLatin1(kHistorySemanticModelId);
    for (int i = 0; i < 40; ++i) {
      const QString id = QStringLiteral("w%1").arg(i);
      writer.connection().run(
          "INSERT INTO history_records (rowid, id, kind, title, ocr_text, colors_json, content_revision, "
          "lifecycle_state, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 2, ?, ?, ?)",
          {std::int64_t{i} * 421 + 1, id, QString::fromLatin1(i % 4 ? "ocr" : "color"), QStringLiteral("Title %1").arg(i),
           QStringLiteral("Text %1").arg(i), QStringLiteral("[\"#0011%1\"]").arg(i % 10, 2, 10, QLatin1Char('0')),
           QString::fromLatin1(i % 7 ? "active" : "deleting"), std::int64_t{10} * (i + 1), std::int64_t{10} * (i + 1)});
      // Current embeddings, stale ones and none.
      if (i % 3 != 2) {
        writer.connection().run(
            "INSERT INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, vector) "
            "VALUES (?, ?, ?, 0, 1, x'0000803f')",
            {id, model, std::int64_t{i % 3 ? 2 : 1}});
      }
    }
    // Every rowid between them taken, so that each slice of a read has rows at both its ends.
    writer.connection().run(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 39 * 421 + 1) "
        "INSERT INTO history_records (rowid, id, kind, title, ocr_text, created_at, updated_at) "
        "SELECT x, 'f' || x, 'ocr', 'Filler ' || x, 'text', x, x FROM n WHERE x NOT IN (SELECT rowid FROM history_records)");
  }
  std::vector<HistorySearchEntry> truth;
  std::int64_t unindexed = 0;
  {
    HistoryDatabase reader(path);
    reader.initialize();
    std::lock_guard lock(reader.connection().mutex());
    auto rows = reader.connection().prepare("SELECT * FROM history_records WHERE lifecycle_state = 'active' ORDER BY rowid");
    while (rows.step()) truth.push_back(HistorySearchEntry::of(historyRecordFromRow(rows)));
    unindexed = scalar(path, "SELECT COUNT(*) FROM history_records r WHERE r.lifecycle_state = 'active' AND "
                             "r.kind != 'color' AND NOT EXISTS (SELECT 1 FROM history_embedding_chunks c WHERE "
                             "c.record_id = r.id AND c.revision = r.content_revision)");
  }
  ASSERT_GT(unindexed, 0);
  for (const bool listingFirst : {false, true}) {
    SCOPED_TRACE(listingFirst ? "after a listing" : "straight after open");
    HistoryDatabase db(path);
    db.initialize();
    if (listingFirst) {
      EXPECT_EQ(db.query(HistoryQuery{}).count, static_cast<std::int64_t>(truth.size()));
    }
    HistoryQuery smart;
    smart.text = QStringLiteral("text");
    const auto entries = db.smartCandidates(smart);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
      EXPECT_EQ((*entries)[i].id, truth[i].id);
      EXPECT_EQ((*entries)[i].text, truth[i].text);
      EXPECT_EQ((*entries)[i].colors, truth[i].colors);
      EXPECT_EQ((*entries)[i].scorable, truth[i].scorable);
    }
    EXPECT_EQ(db.countUnindexed(), unindexed);
  }
}

// Random writes by another process (the sqlite3 program, which knows nothing of the change log, as an
// older build would not), by another connection and by the database itself; after each batch the open
// database must answer as a fresh open does. One batch touches more rows than the log is read for.
TEST(HistoryChangeLog, RandomWritesOfOthersMatchAFreshOpen) {
  const QString sqliteProgram = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  if (sqliteProgram.isEmpty()) GTEST_SKIP() << "the sqlite3 program is not installed";
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  HistoryDatabase db(path);
  db.initialize();
  SqliteConnection other(path);
  other.exec("PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;");
  const auto inOtherProcess = [&](const std::string& sql) {
    QProcess process;
    process.start(sqliteProgram, {QStringLiteral("-batch"), path});
    process.write(("PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;\n" + sql + ".quit\n").c_str());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  };
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    for (int batch = 0; batch < 40; ++batch) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", batch " + std::to_string(batch));
      const std::string sql = randomWrites(random);
      switch (batch % 4) {
        case 0: inOtherProcess(sql); break;
        case 1:
        case 2: other.exec(sql.c_str()); break;
        default:
          db.insert(testing::sampleRecord(QStringLiteral("own%1-%2").arg(seed).arg(batch), batch * 7));
      }
      if (seed == 2 && batch == 20) {
        other.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
                   "INSERT INTO history_records (id, kind, title, created_at, updated_at) "
                   "SELECT 'bulk' || i, 'capture', 'bulk', i, i FROM n;");
      }
      if (seed == 2 && batch == 30) other.exec("DELETE FROM history_records WHERE id LIKE 'bulk%';");
      expectSameAsFreshOpen(db, path);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_EQ(testing::scalar(path, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check != 'ok'"), 0);
}

// The log keeps only what a reader has yet to read: rows every reader has read are pruned, the
// readers of ended processes are dropped at open, and a cap holds whatever the readers do.
TEST(HistoryChangeLog, StaysSmall) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  const auto logRows = [&] { return testing::scalar(path, "SELECT COUNT(*) FROM history_record_changes"); };
  HistoryDatabase db(path);
  db.initialize();
  db.insert(testing::sampleRecord(QStringLiteral("a"), 10));
  SqliteConnection other(path);
  const auto touch = [&](int times) {
    other.exec("BEGIN");
    for (int i = 0; i < times; ++i) other.run("UPDATE history_records SET note = ? WHERE id = 'a'", {QString::number(i)});
    other.exec("COMMIT");
  };
  {
    SCOPED_TRACE("a reader that keeps reading");
    ASSERT_EQ(db.query(HistoryQuery{}).count, 1);
    for (int i = 0; i < 300; ++i) {
      touch(1);
      ASSERT_EQ(db.query(HistoryQuery{}).count, 1);
    }
    EXPECT_LE(logRows(), 70);
  }
  {
    SCOPED_TRACE("a reader that stopped reading");
    touch(6000);
    EXPECT_EQ(logRows(), 5000);
    EXPECT_EQ(db.query(HistoryQuery{}).count, 1);  // too far behind: read in full
  }
  {
    SCOPED_TRACE("a reader of an ended process");
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(10000));
    other.run("INSERT INTO history_change_readers (seq, pid) VALUES (0, ?)", {std::int64_t{ended.processId()}});
    touch(100);
    EXPECT_EQ(db.query(HistoryQuery{}).count, 1);
    EXPECT_GE(logRows(), 100);  // held back by the ended reader
    HistoryDatabase(path).initialize();
    touch(1);
    EXPECT_EQ(db.query(HistoryQuery{}).count, 1);
    EXPECT_EQ(testing::scalar(path, "SELECT COUNT(*) FROM history_change_readers"), 1);
  }
}

// A file from before the change log opens, gains it, and then follows another connection's commits.
TEST(HistoryChangeLog, FileWithoutTheLogGainsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  {
    HistoryDatabase(path).initialize();
    SqliteConnection old(path);
    std::vector<QString> drops;
    {
      auto names = old.prepare(
          "SELECT type, name FROM sqlite_master WHERE name LIKE 'history_record%_logged_%' OR "
          "name LIKE 'history_chunks_logged_%' OR name LIKE 'history_embeddings_logged_%' OR "
          "name LIKE 'history_record_changes%' OR name = 'history_change_readers'");
      while (names.step()) {
        drops.push_back(QStringLiteral("DROP %1 %2").arg(requiredText(names.value(0), "type"), requiredText(names.value(1), "name")));
      }
    }
    for (const QString& drop : drops) {
      if (drop.startsWith(QStringLiteral("DROP trigger"))) old.exec(drop.toUtf8().constData());
    }
    for (const QString& drop : drops) {
      if (drop.startsWith(QStringLiteral("DROP table"))) old.exec(drop.toUtf8().constData());
    }
    old.run("INSERT INTO history_records (id, kind, title, created_at, updated_at) VALUES ('old', 'ocr', 't', 5, 5)");
  }
  ASSERT_EQ(testing::scalar(path, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 0);
  HistoryDatabase db(path);
  db.initialize();
  EXPECT_EQ(testing::scalar(path, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 11);
  expectSameAsFreshOpen(db, path);
  SqliteConnection other(path);
  other.run("UPDATE history_records SET kind = 'capture', title = 'New' WHERE id = 'old'");
  expectSameAsFreshOpen(db, path);
}

}  // namespace
}  // namespace app
