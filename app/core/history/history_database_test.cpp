#include <gtest/gtest.h>

#include <algorithm>

#include <QProcess>
#include <QTemporaryDir>

#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_test_support.h"
#include "common/clock.h"

namespace app {
namespace {

using testing::sampleRecord;
using testing::scalar;

QString schemaOf(const QString& path) {
  QProcess p;
  p.start("sqlite3", {path, ".schema"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(HistoryDatabase, FreshSchemaIsVersionSixAndIdempotent) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  {
    HistoryDatabase db(path);
    db.initialize();
    EXPECT_TRUE(db.ftsAvailable());
    EXPECT_EQ(db.userVersion(), 6);
  }
  const QString first = schemaOf(path);
  for (const char* table : {"history_records", "history_locations", "history_assets", "history_embeddings",
                            "history_embedding_chunks", "history_operations", "history_fts", "ai_conversations",
                            "ai_messages", "ai_attachments", "history_records_created_idx",
                            "ai_messages_conversation_idx", "history_embedding_chunks_lookup_idx"}) {
    EXPECT_TRUE(first.contains(table)) << table;
  }
  EXPECT_TRUE(first.contains("ocr_lease_at INTEGER NOT NULL DEFAULT 0"));
  HistoryDatabase again(path);
  again.initialize();
  EXPECT_EQ(schemaOf(path), first);
  EXPECT_EQ(scalar(path, "PRAGMA user_version"), 6);
}

TEST(HistoryDatabase, VersionThreeMigratesColumnsAndLegacyEmbeddings) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  QProcess p;
  p.start("sqlite3", {path});
  p.waitForStarted();
  p.write(R"SQL(
CREATE TABLE history_records (id TEXT PRIMARY KEY, parent_record_id TEXT, kind TEXT NOT NULL, title TEXT NOT NULL,
 source_app TEXT, source_file_name TEXT, note TEXT, width INTEGER, height INTEGER, byte_size INTEGER NOT NULL DEFAULT 0,
 ocr_status TEXT NOT NULL DEFAULT 'none', ocr_text TEXT, corrected_ocr_text TEXT, source_text TEXT,
 corrected_source_text TEXT, translated_text TEXT, corrected_translation_text TEXT, source_language TEXT,
 target_language TEXT, annotations_json TEXT, colors_json TEXT, module_state_json TEXT,
 content_revision INTEGER NOT NULL DEFAULT 1, index_revision INTEGER NOT NULL DEFAULT 0,
 semantic_status TEXT NOT NULL DEFAULT 'pending', lifecycle_state TEXT NOT NULL DEFAULT 'active',
 created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, ocr_lease_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE history_locations (id TEXT PRIMARY KEY, root_path TEXT NOT NULL UNIQUE, active INTEGER NOT NULL DEFAULT 0,
 created_at INTEGER NOT NULL);
CREATE TABLE history_assets (id TEXT PRIMARY KEY, record_id TEXT NOT NULL REFERENCES history_records(id) ON DELETE CASCADE,
 location_id TEXT NOT NULL REFERENCES history_locations(id), role TEXT NOT NULL, relative_path TEXT NOT NULL,
 sha256 TEXT NOT NULL, byte_size INTEGER NOT NULL, UNIQUE(record_id, role));
CREATE TABLE history_operations (id TEXT PRIMARY KEY, kind TEXT NOT NULL, record_id TEXT, payload_json TEXT NOT NULL,
 state TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE history_embeddings (record_id TEXT PRIMARY KEY, model_id TEXT NOT NULL, revision INTEGER NOT NULL,
 dimensions INTEGER NOT NULL, vector BLOB NOT NULL);
INSERT INTO history_records (id, kind, title, created_at, updated_at) VALUES ('r1', 'capture', 'old', 1, 1);
INSERT INTO history_embeddings VALUES ('r1', 'multilingual-e5-small', 1, 1, x'0000803f');
PRAGMA user_version = 3;
)SQL");
  p.closeWriteChannel();
  p.waitForFinished();
  HistoryDatabase db(path);
  db.initialize();
  EXPECT_EQ(db.userVersion(), 6);
  const auto r = db.find("r1");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->effectiveModelId);
  EXPECT_FALSE(r->fallbackUsed);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM history_embedding_chunks WHERE chunk_index = 0"), 1);
  EXPECT_EQ(db.embeddingChunksFor("r1", r->contentRevision), (std::vector<std::vector<float>>{{1.0f}}));
}

TEST(HistoryDatabase, SaveRevisionRuleAndDeletingRecords) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  auto r = sampleRecord("r", 10);
  db.insert(r);
  r.title = "new";
  r.contentRevision = 2;
  db.save(r, 1);
  try {
    db.save(r, 1);
    FAIL();
  } catch (const HistoryRevisionConflict& e) {
    EXPECT_EQ(e.expectedRevision(), 1);
    EXPECT_EQ(e.actualRevision(), 2);
  }
  EXPECT_EQ(db.find("r")->title, "new");
  db.updateLifecycle("r", "deleting");
  EXPECT_FALSE(db.find("r"));
  EXPECT_TRUE(db.findAny("r"));
  EXPECT_THROW(db.save(r, 2), HistoryStateError);
}

std::vector<QString> keywordHits(HistoryDatabase& db, const char* text) {
  HistoryQuery q;
  q.mode = HistorySearchMode::keyword;
  q.text = QString::fromUtf8(text);
  std::vector<QString> ids;
  for (const auto& record : db.query(q).records) ids.push_back(record.id);
  return ids;
}

// Older files hold full-text rows under rowids unrelated to their records'; here they are swapped
// (a's row sits at c's rowid and the other way round), so refreshing by rowid without the one-time
// rebuild would drop another record's text.
TEST(HistoryDatabase, UntiedFullTextRowsAreRebuiltOnOpen) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  const char* texts[] = {"alpha oldword", "bravo", "charlie"};
  {
    HistoryDatabase db(path);
    db.initialize();
    for (int i = 0; i < 3; ++i) {
      auto r = sampleRecord(QStringLiteral("r%1").arg(i), 10 + i);
      r.ocrText = QString::fromUtf8(texts[i]);
      db.insert(r);
    }
  }
  {
    HistoryDatabase old(path);  // never initialised: plain statements on the file
    old.connection().exec("DELETE FROM history_fts");
    for (int i = 2; i >= 0; --i) {
      const QString id = QStringLiteral("r%1").arg(i);
      old.connection().run("INSERT INTO history_fts (record_id, text) VALUES (?, ?)",
                           {id, QStringLiteral("%1 %2").arg(id, QString::fromUtf8(texts[i]))});
    }
  }
  const char* tied = "SELECT COUNT(*) FROM history_fts f JOIN history_records r ON r.rowid = f.rowid AND r.id = f.record_id";
  ASSERT_EQ(scalar(path, tied), 1);  // only the middle row lines up

  HistoryDatabase db(path);
  db.initialize();
  EXPECT_EQ(scalar(path, tied), 3);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM history_fts"), 3);
  EXPECT_EQ(keywordHits(db, "oldword"), std::vector<QString>{"r0"});

  auto r0 = *db.find("r0");
  r0.ocrText = QStringLiteral("alpha newword");
  r0.contentRevision = 2;
  db.save(r0, 1);
  EXPECT_EQ(keywordHits(db, "newword"), std::vector<QString>{"r0"});
  EXPECT_TRUE(keywordHits(db, "oldword").empty());
  EXPECT_EQ(keywordHits(db, "charlie"), std::vector<QString>{"r2"});
  EXPECT_EQ(keywordHits(db, "bravo"), std::vector<QString>{"r1"});

  db.transaction([&] { db.deleteRecordRow("r1"); });
  EXPECT_TRUE(keywordHits(db, "bravo").empty());
  EXPECT_EQ(keywordHits(db, "charlie"), std::vector<QString>{"r2"});
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM history_fts"), 2);
}

// Counts are remembered between changes; every kind of change must show in the next answer.
TEST(HistoryDatabase, CountsFollowEveryChange) {
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  HistoryDatabase db(path);
  db.initialize();
  const auto total = [&] { return db.query(HistoryQuery{}).count; };
  db.insert(sampleRecord("a", 10));
  EXPECT_EQ(total(), 1);
  EXPECT_EQ(db.countUnindexed(), 1);
  db.insert(sampleRecord("b", 20));
  EXPECT_EQ(total(), 2);
  EXPECT_EQ(db.countUnindexed(), 2);

  HistoryDatabase other(path);  // another connection, as another process would have
  other.connection().run("UPDATE history_records SET lifecycle_state = 'trashed' WHERE id = 'a'");
  EXPECT_EQ(total(), 1);
  EXPECT_EQ(db.countUnindexed(), 1);

  // Answers seen inside a transaction that rolls back must not outlive it.
  EXPECT_THROW(db.transaction([&] {
    db.insert(sampleRecord("c", 30));
    EXPECT_EQ(total(), 2);
    throw HistoryStateError("roll back");
  }),
               HistoryStateError);
  EXPECT_EQ(total(), 1);
  EXPECT_EQ(db.countUnindexed(), 1);
}

TEST(HistoryDatabase, EmbeddingChunksLocationsAndOrder) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  db.insert(sampleRecord("a", 5));
  db.insert(sampleRecord("b", 5));
  EXPECT_EQ(db.activeRecordIds(), (std::vector<QString>{"b", "a"}));
  EXPECT_FALSE(db.saveEmbeddingChunksIfCurrent("a", 2, {{1.0f}}));
  EXPECT_TRUE(db.saveEmbeddingChunksIfCurrent("a", 1, {{1.0f}, {2.0f}, {3.0f}}));
  EXPECT_EQ(db.embeddingChunksFor("a", 1).size(), 3u);
  EXPECT_EQ(db.find("a")->semanticStatus, "ready");
  EXPECT_EQ(db.countUnindexed(), 1);
  db.insertLocation("id1", "/r1");
  db.insertLocation("id2", "/r2");
  db.insertLocation("other", "/r1");
  EXPECT_EQ(scalar(db.path(), "SELECT COUNT(*) FROM history_locations"), 2);
  EXPECT_EQ(scalar(db.path(), "SELECT active FROM history_locations WHERE id = 'id1'"), 1);
  EXPECT_EQ(scalar(db.path(), "SELECT SUM(active) FROM history_locations"), 1);
  // deleteRecordRow keeps journal rows that are not done.
  db.journal().insert("op1", "archive", common::Json::object(), "a");
  db.journal().insert("op2", "archive", common::Json::object(), "a", "done");
  db.transaction([&] { db.deleteRecordRow("a"); });
  EXPECT_EQ(scalar(db.path(), "SELECT COUNT(*) FROM history_operations"), 1);
  EXPECT_EQ(scalar(db.path(), "SELECT COUNT(*) FROM history_embedding_chunks"), 0);
}

// The smart ranking reads embeddings a batch at a time; each answer must be what the per-record
// reads give, whatever mix of revisions, models and legacy rows is stored.
TEST(HistoryDatabase, BatchedEmbeddingsMatchPerRecordReads) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  const QString model = QString::fromLatin1(kHistorySemanticModelId);
  const auto chunk = [&](const char* id, std::int64_t revision, std::int64_t index, float value, const QString& m) {
    QByteArray bytes(reinterpret_cast<const char*>(&value), 4);
    db.connection().run("INSERT INTO history_embedding_chunks VALUES (?, ?, ?, ?, 1, ?)",
                        {QString::fromLatin1(id), m, revision, index, bytes});
  };
  const auto legacy = [&](const char* id, std::int64_t revision) {
    db.connection().run("INSERT INTO history_embeddings VALUES (?, ?, ?, 1, x'0000803f')",
                        {QString::fromLatin1(id), model, revision});
  };
  struct Case {
    const char* id;
    std::int64_t contentRevision;
    std::function<void()> store;
  };
  const Case cases[] = {
      {"current", 2, [&] { chunk("current", 2, 1, 2.0f, model), chunk("current", 2, 0, 1.0f, model); }},
      {"older chunks", 3, [&] { chunk("older chunks", 2, 0, 1.0f, model); }},
      {"newer beside current", 2, [&] { chunk("newer beside current", 2, 0, 1.0f, model), chunk("newer beside current", 3, 0, 5.0f, model); }},
      {"legacy current", 1, [&] { legacy("legacy current", 1); }},
      {"legacy stale", 2, [&] { legacy("legacy stale", 1); }},
      {"chunks win over legacy", 1, [&] { legacy("chunks win over legacy", 1), chunk("chunks win over legacy", 4, 0, 1.0f, model); }},
      {"other model only", 1, [&] { chunk("other model only", 1, 0, 1.0f, QStringLiteral("other-model")); }},
      {"nothing", 1, [] {}},
  };
  std::vector<std::pair<QString, std::int64_t>> keys;
  for (const Case& c : cases) {
    auto record = sampleRecord(QString::fromLatin1(c.id), 1);
    record.contentRevision = c.contentRevision;
    db.insert(record);
    c.store();
    keys.emplace_back(record.id, record.contentRevision);
  }
  keys.emplace_back(QStringLiteral("missing"), 1);
  const auto batched = db.embeddingsFor(keys);
  ASSERT_EQ(batched.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].first.toStdString());
    const auto revision = db.embeddingRevisionFor(keys[i].first);
    EXPECT_EQ(batched[i].revision, revision);
    const auto chunks = revision == keys[i].second ? db.embeddingChunksFor(keys[i].first, keys[i].second)
                                                   : std::vector<std::vector<float>>{};
    EXPECT_EQ(batched[i].chunks, chunks);
  }
  EXPECT_EQ(batched[0].chunks, (std::vector<std::vector<float>>{{1.0f}, {2.0f}}));  // by chunk index

  // The one-pass read gives the same revisions, and the same chunks wherever they are current.
  std::vector<std::vector<std::vector<float>>> streamed(keys.size());
  const auto revisions = db.streamChunksOfRevision(keys, [&](size_t k, const std::vector<float>& v) { streamed[k].push_back(v); });
  ASSERT_TRUE(revisions.has_value());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].first.toStdString());
    EXPECT_EQ((*revisions)[i], batched[i].revision);
    if ((*revisions)[i] != keys[i].second) continue;
    std::sort(streamed[i].begin(), streamed[i].end());
    EXPECT_EQ(streamed[i], batched[i].chunks);
  }
}

TEST(HistoryDatabase, OcrLeaseBoundary) {
  QTemporaryDir dir;
  common::ManualClock clock(1'800'000'000'000'000);
  HistoryDatabase db(dir.filePath("history.db"), clock);
  db.initialize();
  auto older = sampleRecord("older", 1);
  older.ocrStatus = "pending";
  auto newer = sampleRecord("newer", 2);
  newer.ocrStatus = "pending";
  db.insert(newer);
  db.insert(older);
  EXPECT_EQ(db.claimPendingOcr()->id, "older");
  EXPECT_EQ(db.claimPendingOcr()->id, "newer");
  EXPECT_FALSE(db.claimPendingOcr());
  clock.advance(119'999'000);
  EXPECT_FALSE(db.claimPendingOcr());
  clock.advance(1'000);
  EXPECT_EQ(db.claimPendingOcr()->id, "older");
  const auto done = db.completeOcr("older", QStringLiteral("识别 text"));
  EXPECT_EQ(done.contentRevision, 2);
  HistoryQuery q;
  q.mode = HistorySearchMode::keyword;
  q.text = QStringLiteral("识别");
  EXPECT_EQ(db.query(q).records.size(), 1u);
  db.releaseOcr("newer");
  EXPECT_EQ(db.find("newer")->ocrStatus, "pending");
  EXPECT_EQ(db.find("newer")->updatedAt, 2);
}

TEST(HistoryDatabase, AiConversationsAndAttachmentCounts) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  using common::Json;
  const Json shared = Json::array({Json{{"managedSha256", "s1"}, {"managedRelativePath", "a/s1"}, {"managedByteSize", 4}}});
  const auto message = [&](const char* id, std::int64_t at) {
    return Json{{"id", id}, {"role", "user"}, {"content", "hi"}, {"status", "done"}, {"createdAt", at},
                {"attachmentsJson", common::writeJson(shared)}};
  };
  db.aiTables().saveConversation(Json{{"id", "c1"}, {"title", "t"}, {"mode", "m"}, {"createdAt", 1}, {"updatedAt", 1}},
                        {message("m1", 2), message("m2", 1)});
  db.aiTables().saveConversation(Json{{"id", "c1"}, {"title", "t2"}, {"mode", "m"}, {"createdAt", 9}, {"updatedAt", 3}},
                        {message("m1", 2)});
  db.aiTables().saveConversation(Json{{"id", "c2"}, {"title", "u"}, {"mode", "m"}, {"createdAt", 1}, {"updatedAt", 2}},
                        {Json{{"id", "m3"}, {"role", "user"}, {"content", "x"}, {"status", "done"},
                              {"attachmentsJson", common::writeJson(shared)}}});
  EXPECT_EQ(scalar(db.path(), "SELECT ref_count FROM ai_attachments WHERE sha256 = 's1'"), 2);
  const auto loaded = db.aiTables().loadConversations();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]["id"], "c1");
  EXPECT_EQ(loaded[0]["createdAt"], 1);
  EXPECT_EQ(loaded[0]["title"], "t2");
  EXPECT_EQ(loaded[0]["messages"].size(), 1u);
  EXPECT_EQ(loaded[1]["messages"][0]["source_attachment_count"], 0);
  db.aiTables().deleteConversation("c1");
  EXPECT_EQ(scalar(db.path(), "SELECT ref_count FROM ai_attachments"), 1);
  // A malformed stored list counts as none and blocks no later save.
  db.connection().run("UPDATE ai_messages SET attachments_json = 'oops'");
  db.aiTables().deleteConversation("c2");
  EXPECT_EQ(scalar(db.path(), "SELECT COUNT(*) FROM ai_attachments"), 0);
  EXPECT_TRUE(db.aiTables().attachmentPaths().empty());
}

}  // namespace
}  // namespace app
