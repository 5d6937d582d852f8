#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "app/core/history/history_database.h"
#include "app/core/history/history_record_row.h"
#include "app/core/history/history_search_entry.h"
#include "app/core/history/history_test_support.h"

namespace app {
namespace {

// The connection skips SQLite's own locking, so it relies on every statement keeping the connection
// to its thread from prepare to finalize.
TEST(SqliteConnection, AStatementHoldsTheConnectionUntilItEnds) {
  QTemporaryDir dir;
  SqliteConnection connection(dir.filePath("a.db"));
  connection.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2);");
  const auto otherThreadCanTakeIt = [&] {
    bool taken = false;
    std::thread([&] {
      taken = connection.mutex().try_lock();
      if (taken) connection.mutex().unlock();
    }).join();
    return taken;
  };
  {
    auto select = connection.prepare("SELECT v FROM t");
    EXPECT_FALSE(otherThreadCanTakeIt());
    ASSERT_TRUE(select.step());
    auto moved = std::move(select);
    EXPECT_FALSE(otherThreadCanTakeIt());
  }
  EXPECT_TRUE(otherThreadCanTakeIt());
}

TEST(SqliteConnection, ThreadsSharingOneConnectionTakeTurns) {
  QTemporaryDir dir;
  SqliteConnection connection(dir.filePath("a.db"));
  // No sync per insert: the test is about taking turns, not about the disk.
  connection.exec("PRAGMA synchronous=OFF; CREATE TABLE t (v INTEGER, text TEXT);");
  constexpr int kRows = 2000;
  std::atomic<bool> failed = false;
  std::atomic<bool> written = false;
  std::thread writer([&] {
    try {
      for (int i = 0; i < kRows; ++i) connection.run("INSERT INTO t VALUES (?, ?)", {std::int64_t{i}, QString::number(i)});
    } catch (const std::exception&) {
      failed = true;
    }
    written = true;
  });
  // Reads every row again and again while the writer inserts: each row is read whole, never torn.
  const auto readAll = [&] {
    auto select = connection.prepare("SELECT v, text FROM t");
    std::int64_t count = 0;
    while (select.step()) {
      if (QString::number(std::get<std::int64_t>(select.value(0))) != std::get<QString>(select.value(1))) failed = true;
      ++count;
    }
    return count;
  };
  std::int64_t lastCount = 0;
  try {
    while (!written) {
      const std::int64_t count = readAll();
      EXPECT_GE(count, lastCount);
      lastCount = count;
      std::this_thread::yield();
    }
    writer.join();
    EXPECT_EQ(readAll(), kRows);
  } catch (const std::exception& e) {
    if (writer.joinable()) writer.join();
    ADD_FAILURE() << e.what();
  }
  EXPECT_FALSE(failed);
}

TEST(SqliteConnection, ColumnIndexListsAreResolvedOncePerList) {
  QTemporaryDir dir;
  SqliteConnection connection(dir.filePath("a.db"));
  static constexpr const char* first[] = {"b", "missing", "a"};
  static constexpr const char* second[] = {"a"};
  auto select = connection.prepare("SELECT 1 AS a, 2 AS b, 3 AS a");
  ASSERT_TRUE(select.step());
  const std::vector<int>& indexes = select.columnIndexes(first);
  EXPECT_EQ(indexes, (std::vector<int>{1, -1, 0}));
  EXPECT_EQ(&select.columnIndexes(first), &indexes);
  EXPECT_EQ(select.columnIndexes(second), std::vector<int>{0});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(select.value(-1)));
}

// Search entries are made from the searchable columns only; they must equal an entry made from the
// whole record, and refuse the same rows.
TEST(HistoryRecordRow, SearchFieldsGiveTheEntryOfTheWholeRecord) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  HistoryRecord full = testing::sampleRecord(QStringLiteral("full"), 1000, HistoryRecordKind::translation);
  full.title = QStringLiteral("Title ÄÖ");
  full.parentRecordId = QStringLiteral("parent");
  full.sourceApp = QStringLiteral("App");
  full.sourceFileName = QStringLiteral("File.png");
  full.note = QStringLiteral("Note 备注");
  full.ocrText = QStringLiteral("OCR");
  full.correctedOcrText = QStringLiteral("Corrected OCR");
  full.sourceText = QStringLiteral("Source");
  full.correctedSourceText = QStringLiteral("Corrected source");
  full.translatedText = QStringLiteral("译文");
  full.correctedTranslationText = QStringLiteral("Corrected 译文");
  full.sourceLanguage = QStringLiteral("en");
  full.targetLanguage = QStringLiteral("zh-Hans");
  full.annotationsJson = QStringLiteral("[{\"type\":\"rect\"}]");
  full.colorsJson = QStringLiteral("[\"#112233\"]");
  full.moduleStateJson = QStringLiteral("{}");
  full.contentRevision = 7;
  db.insert(full);
  HistoryRecord color = testing::sampleRecord(QStringLiteral("color"), 2000, HistoryRecordKind::color);
  color.colorsJson = QStringLiteral("[\"#FF8800\", {\"argb\": 4278190335}]");
  db.insert(color);
  db.insert(testing::sampleRecord(QStringLiteral("bare"), 3000));
  HistoryRecord blank = testing::sampleRecord(QStringLiteral("blank"), 3500);
  blank.title = QStringLiteral(" ");
  blank.ocrText = QStringLiteral("\n");
  db.insert(blank);
  // Texts other writers may leave: a byte-order mark, broken UTF-8 (cut off and in the middle), and a
  // field blank only by a Unicode space.
  db.connection().exec(
      "INSERT INTO history_records (id, kind, title, source_app, note, ocr_text, created_at, updated_at) "
      "VALUES ('bytes', 'ocr', CAST(x'EFBBBF5469746C65' AS TEXT), CAST(x'41FF42' AS TEXT), CAST(x'E4B8' AS TEXT), "
      "'\u3000', 8, 8)");
  // Rows of stored types no record has: refused by both readers.
  for (const char* refused : {
           "INSERT INTO history_records (id, kind, title, annotations_json, created_at, updated_at) "
           "VALUES ('blob', 'capture', 't', x'00ff', 4, 4)",
           "INSERT INTO history_records (id, kind, title, width, created_at, updated_at) "
           "VALUES ('wide', 'capture', 't', 'wide', 5, 5)",
           "INSERT INTO history_records (id, kind, title, created_at, updated_at) VALUES ('real', 'ocr', 't', 6.5, 6)",
           "INSERT INTO history_records (id, kind, title, content_revision, created_at, updated_at) "
           "VALUES ('number', 'ocr', 't', 2.5, 7, 7)",
       }) {
    db.connection().exec(refused);
  }

  std::lock_guard lock(db.connection().mutex());
  auto rows = db.connection().prepare(
      ("SELECT " + historyRowColumns() + ", r.* FROM history_records r ORDER BY created_at").c_str());
  int read = 0, refused = 0;
  while (rows.step()) {
    const QString id = std::get<QString>(rows.value("id"));
    ++read;
    const std::optional<HistorySearchEntry> fromRow = historySearchEntryFromRow(rows, 0);
    if (id == QStringLiteral("blob") || id == QStringLiteral("wide") || id == QStringLiteral("real") ||
        id == QStringLiteral("number")) {
      EXPECT_THROW(historyRecordFromRow(rows), std::runtime_error) << id.toStdString();
      EXPECT_FALSE(fromRow) << id.toStdString();
      ++refused;
      continue;
    }
    const HistorySearchEntry expected = HistorySearchEntry::of(historyRecordFromRow(rows));
    ASSERT_TRUE(fromRow) << id.toStdString();
    const HistorySearchEntry& entry = *fromRow;
    EXPECT_EQ(entry.id, expected.id);
    EXPECT_EQ(entry.createdAt, expected.createdAt);
    EXPECT_EQ(entry.contentRevision, expected.contentRevision);
    EXPECT_EQ(entry.text, expected.text) << id.toStdString();
    EXPECT_EQ(entry.scorable, expected.scorable);
    EXPECT_EQ(entry.colors, expected.colors);
  }
  EXPECT_EQ(read, 9);
  EXPECT_EQ(refused, 4);
}

}  // namespace
}  // namespace app
