#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_record_tally.h"
#include "app/core/history/history_test_support.h"

namespace app {
namespace {

using testing::scalar;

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
    tally = std::make_unique<HistoryRecordTally>(*connection, kUnindexed, std::vector<SqlValue>{QStringLiteral("m")});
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
    EXPECT_EQ(db.query(HistoryQuery{}).count, reloaded.query(HistoryQuery{}).count);
    EXPECT_EQ(db.query(ocr).count, reloaded.query(ocr).count);
    EXPECT_EQ(db.countUnindexed(), reloaded.countUnindexed());
  }
}

}  // namespace
}  // namespace app
