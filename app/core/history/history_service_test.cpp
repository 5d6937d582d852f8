#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_search_engine.h"
#include "app/core/history/history_semantic_index.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/history/history_save_message.h"
#include "platform/plugins/preferences/preference_store.h"
#include "common/crypto.h"
#include "common/testing/file_mode.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

// QCoro 0.8's waitFor never returns when the awaited task throws; catch inside a coroutine instead.
template <class T>
QCoro::Task<bool> failureOf(QCoro::Task<T> task, std::shared_ptr<std::exception_ptr> error) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  co_return true;
}

template <class T>
void rethrowFailure(QCoro::Task<T>& task) {
  auto error = std::make_shared<std::exception_ptr>();
  QCoro::waitFor(failureOf(std::move(task), error));
  if (*error) std::rethrow_exception(*error);
}

template <class T>
void rethrowFailure(QCoro::Task<T>&& task) {
  rethrowFailure(task);
}

struct ServiceFixture : ::testing::Test {
  QTemporaryDir dir;  // stands for the application-support folder
  std::unique_ptr<platform::PreferenceStore> preferences;
  std::unique_ptr<HistoryService> service;
  QString historyFolder() const { return dir.filePath("Tolvane/history"); }
  HistoryServiceConfig config() {
    if (!preferences) preferences = std::make_unique<platform::PreferenceStore>(dir.filePath("preferences.json"));
    HistoryServiceConfig c;
    c.applicationSupportDirectory = dir.path();
    c.prefs = Prefs([store = preferences.get()] { return store; });
    c.inputRule = std::make_shared<InputFileRule>(std::vector<QString>{dir.path()});  // the tests' inputs stand for captures
    return c;
  }
  void SetUp() override {
    testing::ensureApplication();
    service = std::make_unique<HistoryService>(config());
    QCoro::waitFor(service->initialize());
  }
  HistoryRecord archivePng(const QString& title) {
    HistoryArchiveInput input;
    input.draft.fields.kind = HistoryRecordKind::annotation;
    input.draft.fields.title = title;
    input.originalBytes = testing::pngBytes(64, 32);
    return QCoro::waitFor(service->archive(input));
  }
  QString inputFile(unsigned rgb) {
    const QString path = dir.filePath(QStringLiteral("input-%1.png").arg(rgb));
    testing::writeFile(path, testing::pngBytes(20, 20, rgb));
    return path;
  }
  void insert(const HistoryRecord& r) { service->database()->insert(r); }
};

TEST_F(ServiceFixture, ArchiveStoresThreeVerifiedFiles) {
  const auto record = archivePng("shot");
  EXPECT_EQ(record.lifecycleState, "active");
  ASSERT_EQ(record.assets.size(), 3u);
  std::int64_t sum = 0;
  for (const auto& asset : record.assets) {
    const QByteArray bytes = testing::readFile(*service->assetStore()->resolveOwned(asset));
    EXPECT_EQ(common::sha256Hex(bytes), asset.sha256);
    sum += asset.byteSize;
  }
  EXPECT_EQ(record.byteSize, sum);
  EXPECT_EQ(record.assets[0].sha256, record.assets[1].sha256);
  const QString db = service->database()->path();
  EXPECT_EQ(testing::scalar(db, "SELECT COUNT(*) FROM history_assets"), 3);
  EXPECT_EQ(testing::scalar(db, "SELECT COUNT(*) FROM history_operations WHERE state = 'done'"), 1);

  HistoryArchiveInput empty;
  empty.draft.fields.title = "no image";
  const auto bare = QCoro::waitFor(service->archive(empty));
  EXPECT_TRUE(bare.assets.empty());
  EXPECT_EQ(bare.lifecycleState, "active");
}

// Under the usual umask (0755 folders, 0644 files) captures and history stay the user's alone.
TEST(HistoryFileModes, FoldersAreOwnerOnlyAndFilesOwnerReadWrite) {
  testing::ensureApplication();
  const mode_t previous = ::umask(022);
  QTemporaryDir dir;
  HistoryServiceConfig config;
  config.applicationSupportDirectory = dir.path();
  HistoryService service(std::move(config));
  QCoro::waitFor(service.initialize());
  HistoryArchiveInput input;
  input.draft.fields.kind = HistoryRecordKind::capture;
  input.originalBytes = testing::pngBytes(16, 16);
  const HistoryRecord record = QCoro::waitFor(service.archive(input));
  ::umask(previous);

  using common::testing::modeOf;
  const QString history = dir.filePath("Tolvane/history");
  for (const QString& folder : {dir.filePath("Tolvane"), history, history + "/assets", history + "/assets/.tmp",
                                history + "/assets/" + record.id}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
  }
  QStringList files{history + "/history.db", history + "/history.db-wal"};
  for (const auto& asset : record.assets) files << *service.assetStore()->resolveOwned(asset);
  for (const QString& file : files) EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
}

class NoSemanticModel final : public HistorySemanticIndexer {
 public:
  HistorySemanticStatus status() const override { return HistorySemanticStatus::unavailable; }
  QCoro::Task<bool> ensureDownloaded() override { co_return false; }
  QCoro::Task<std::optional<std::vector<float>>> embed(QString) override { co_return std::nullopt; }
  void dispose() override {}
};

// Semantic ranking from the chunk vectors kept in memory is the ranking from the chunk rows read from
// the table (inside a transaction nothing is taken from memory), on a fixture whose order is known,
// and stays so after another connection and the database itself change chunks and revisions.
TEST(HistorySemanticRanking, ChunksKeptInMemoryRankAsTheTable) {
  testing::ensureApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath("history.db");
  HistoryDatabase db(path);
  db.initialize();
  const QString model = QString::fromLatin1(kHistorySemanticModelId);
  SqliteConnection other(path);
  const auto chunk = [&](const char* id, std::int64_t revision, std::int64_t index, std::vector<float> v) {
    QByteArray bytes(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * 4));  // little-endian host
    other.run("INSERT OR REPLACE INTO history_embedding_chunks VALUES (?, ?, ?, ?, ?, ?)",
              {QString::fromLatin1(id), model, revision, index, std::int64_t(v.size()), bytes});
  };
  for (int i = 0; i < 6; ++i) {
    HistoryRecord r = testing::sampleRecord(QStringLiteral("s%1").arg(i), 1000 + i);
    r.ocrText = QStringLiteral("words %1").arg(i);
    db.insert(r);
  }
  chunk("s0", 1, 0, {1, 0, 0});
  chunk("s1", 1, 0, {0, 1, 0});
  chunk("s1", 1, 1, {0.9f, 0.1f, 0});  // the better of two chunks counts
  chunk("s2", 1, 0, {0.5f, 0.5f, 0});
  chunk("s3", 2, 0, {1, 0, 0});  // a newer revision than the record's: stale, scores 0
  chunk("s4", 1, 0, {-1, 0, 0});
  NoSemanticModel noModel;
  HistorySearchEngine engine(db, noModel, nullptr);
  HistoryQuery q;
  q.text = QStringLiteral("semantic");
  const std::vector<float> query{1, 0.05f, 0};
  const auto rankedFrom = [&](bool table) {
    const std::optional<HistorySearchEntries> entries = db.smartCandidates(q);
    EXPECT_TRUE(entries.has_value());
    if (!entries) return std::vector<QString>{};
    std::vector<QString> stale;
    std::vector<size_t> order;
    const auto rank = [&] { order = engine.rankOrder(q, *entries, query, &stale); };
    if (table) {
      db.transaction(rank);
    } else {
      rank();
    }
    std::vector<QString> ids;
    for (size_t i : order) ids.push_back((*entries)[i].id);
    for (const QString& id : stale) ids.push_back(QStringLiteral("stale ") + id);
    return ids;
  };
  const auto ranked = [&] { return rankedFrom(false); };
  const auto fromTable = [&] { return rankedFrom(true); };
  const auto names = [](std::initializer_list<const char*> list) {
    std::vector<QString> ids;
    for (const char* id : list) ids.push_back(QString::fromLatin1(id));
    return ids;
  };
  EXPECT_EQ(ranked(), names({"s0", "s1", "s2", "s5", "s4", "s3", "stale s3", "stale s5"}));
  EXPECT_EQ(ranked(), fromTable());
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a chunk changed", [&] { chunk("s4", 1, 0, {1, 0.1f, 0}); }},
      {"the record catches up", [&] { other.run("UPDATE history_records SET content_revision = 2 WHERE id = 's3'"); }},
      {"chunks deleted", [&] { other.run("DELETE FROM history_embedding_chunks WHERE record_id = 's0'"); }},
      {"a newer revision beside the current one", [&] { chunk("s1", 2, 0, {1, 0, 0}); }},
      {"own write", [&] { EXPECT_TRUE(db.saveEmbeddingChunksIfCurrent("s5", 1, {{1, 0.02f, 0}})); }},
      {"record deleted", [&] { other.run("DELETE FROM history_records WHERE id = 's2'"); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    EXPECT_EQ(ranked(), fromTable());
  }
}

// Smart pages ranked from the entries kept in memory are the pages of ranking every row read from
// the table, also after writes that change, add and remove records.
TEST_F(ServiceFixture, SmartQueryFromMemoryMatchesRankingEveryRow) {
  HistoryDatabase& db = *service->database();
  const std::int64_t now = db.nowMillis();
  const QStringList words{"report", "Meeting", "invoice", "会议", "截图", "报告", "error", "REPORT"};
  std::vector<HistoryRecord> records;
  for (int i = 0; i < 300; ++i) {
    HistoryRecord r = testing::sampleRecord(QStringLiteral("r-%1").arg(i, 3, 10, QLatin1Char('0')),
                                            now - std::int64_t(i % 97) * 3'600'000 * 7,
                                            i % 9 == 0 ? HistoryRecordKind::color
                                            : i % 4 == 0 ? HistoryRecordKind::translation
                                                         : HistoryRecordKind::capture);
    r.title = words[i % words.size()] + QStringLiteral(" %1").arg(i);
    if (r.kind == HistoryRecordKind::color) r.colorsJson = QStringLiteral("[\"#FF%1\"]").arg(i * 4099 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
    else r.ocrText = words[(i * 7) % words.size()] + " " + words[(i * 3) % words.size()];
    insert(r);
    records.push_back(r);
  }
  NoSemanticModel noModel;
  HistorySearchEngine reference(db, noModel, nullptr);
  const auto compare = [&](HistoryQuery q) {
    SCOPED_TRACE(q.text.toStdString());
    ASSERT_TRUE(db.smartCandidates(q).has_value()) << "the query would not be ranked from memory";
    HistoryQuery every = q;
    every.pageSize = 100000;
    every.cursorCreatedAt.reset();
    every.cursorId.reset();
    const std::vector<HistoryRecord> ranked = reference.rank(q, db.query(every, false, false, false).records, std::nullopt, nullptr);
    for (int page = 0; page < 3; ++page) {
      const HistoryQueryResult got = QCoro::waitFor(service->query(q));
      const std::vector<HistoryRecord> want = HistorySearchEngine::pageRanked(ranked, q);
      ASSERT_EQ(got.records.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got.records[i].id, want[i].id) << "page " << page << " row " << i;
      EXPECT_EQ(got.total, std::int64_t(ranked.size()));
      EXPECT_EQ(got.nextCursorId.has_value(), HistorySearchEngine::rankedHasNext(ranked, q));
      if (!got.nextCursorId) break;
      q.cursorCreatedAt = got.nextCursorCreatedAt;
      q.cursorId = got.nextCursorId;
    }
  };
  const auto queries = [&] {
    for (const char* text : {"report", "会议 截图", "Meeting invoice", "nothing-matches"}) {
      HistoryQuery q;
      q.text = QString::fromUtf8(text);
      q.pageSize = 25;
      compare(q);
    }
    HistoryQuery kinds;
    kinds.text = QStringLiteral("report");
    kinds.kind = HistoryRecordKind::translation;
    compare(kinds);
    HistoryQuery recent;
    recent.text = QStringLiteral("报告");
    recent.range = HistoryDateRange::week;
    compare(recent);
  };
  queries();
  // A changed text, a new record and a deleted one reach the entries kept in memory.
  HistoryRecord changed = records[5];
  changed.ocrText = QStringLiteral("report report");
  changed.contentRevision = records[5].contentRevision + 1;
  db.save(changed, records[5].contentRevision);
  HistoryRecord added = testing::sampleRecord(QStringLiteral("r-new"), now, HistoryRecordKind::capture);
  added.ocrText = QStringLiteral("report 会议 截图");
  insert(added);
  service->database()->transaction([&] { db.deleteRecordRow(records[7].id); });
  queries();
}

TEST_F(ServiceFixture, SmartSearchWithoutASemanticIndexShowsOnlyMatches) {
  const std::int64_t now = service->database()->nowMillis();
  const char* texts[] = {"Invoice number 2041", "meeting notes", "会议纪要 invoice", "holiday photo"};
  for (int i = 0; i < 4; ++i) {
    HistoryRecord r = testing::sampleRecord(QStringLiteral("s-%1").arg(i), now - i * 60'000, HistoryRecordKind::capture);
    r.title = QStringLiteral("capture");
    r.ocrText = QString::fromUtf8(texts[i]);
    insert(r);
  }
  struct Case {
    const char* text;
    std::vector<QString> ids;
  };
  const Case cases[] = {{"invoice", {"s-0", "s-2"}}, {"会议", {"s-2"}}, {"nothing-like-it", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HistoryQuery q;
    q.text = QString::fromUtf8(c.text);
    const HistoryQueryResult got = QCoro::waitFor(service->query(q));
    EXPECT_FALSE(got.semanticReady);
    std::vector<QString> ids;
    for (const auto& r : got.records) ids.push_back(r.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(got.total, std::int64_t(c.ids.size()));
  }
}

// Semantic scores against a plain double-precision cosine, for lengths around the summing lanes' width.
TEST(HistorySemanticScore, CosineMatchesThePlainFormula) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (const size_t length : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(384), size_t(1027)}) {
    SCOPED_TRACE(length);
    std::vector<float> chunk(length), query(length);
    for (size_t i = 0; i < length; ++i) {
      chunk[i] = value(random);
      query[i] = value(random);
    }
    double dot = 0, chunkNorm = 0, queryNorm = 0;
    for (size_t i = 0; i < length; ++i) {
      dot += double(chunk[i]) * query[i];
      chunkNorm += double(chunk[i]) * chunk[i];
      queryNorm += double(query[i]) * query[i];
    }
    const double want = std::clamp(dot / std::sqrt(chunkNorm * queryNorm), 0.0, 1.0);
    EXPECT_NEAR(HistorySearchEngine::cosine(chunk, query), want, 1e-6);
    EXPECT_NEAR(HistorySearchEngine::cosine(query, query), 1.0, 1e-6);
    EXPECT_NEAR(HistorySearchEngine::bestCosine({chunk, query}, query), 1.0, 1e-6);
  }
  EXPECT_EQ(HistorySearchEngine::cosine({1, 2, 3}, {1, 2}), 0.0);
  EXPECT_EQ(HistorySearchEngine::cosine({0, 0}, {1, 2}), 0.0);
  EXPECT_EQ(HistorySearchEngine::cosine({1, 2}, {0, 0}), 0.0);
}

TEST_F(ServiceFixture, WriteQueueIsolatesFailures) {
  std::vector<int> order;
  auto failing = service->write([&] {
    order.push_back(1);
    throw HistoryStateError("boom");
  });
  auto next = service->write([&] {
    order.push_back(2);
    return 7;
  });
  EXPECT_THROW(rethrowFailure(failing), HistoryStateError);
  EXPECT_EQ(QCoro::waitFor(next), 7);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ServiceFixture, InputsComeOnlyFromCaptureFoldersTheHistoryRootOrChosenFiles) {
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("secret.png");
  testing::writeFile(outside, testing::pngBytes(8, 8));
  const QString link = dir.filePath("link.png");
  ASSERT_TRUE(QFile::link(outside, link));
  for (const QString& path : {outside, link}) {
    const Json payload{{"kind", "annotation"}, {"title", "t"}, {"input", {{"path", path.toStdString()}}}};
    try {
      common::waitForTask(service->archiveRequest(historySaveRequestFromJson(payload)));
      ADD_FAILURE() << "an input outside the allowed folders must be refused: " << path.toStdString();
    } catch (const HistoryArgumentError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(path)) << e.what();
    }
  }
  EXPECT_EQ(service->database()->activeRecordIds().size(), 0u);
  service->allowInputFile(outside);
  const auto chosen = common::waitForTask(service->archiveRequest(historySaveRequestFromJson(
      Json{{"kind", "annotation"}, {"title", "t"}, {"input", {{"path", outside.toStdString()}}}})));
  EXPECT_FALSE(chosen.assets.empty());
}

TEST_F(ServiceFixture, UpdatesFollowTheRevisionRule) {
  const auto created = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(
      Json{{"kind", "annotation"}, {"title", "t"}, {"input", {{"path", inputFile(0x112233).toStdString()}}}})));
  // Bring the record to revision 3.
  std::int64_t revision = 1;
  for (int i = 0; i < 2; ++i) {
    revision = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(
                                  Json{{"kind", "annotation"}, {"title", "t"},
                                       {"history", {{"recordId", created.id.toStdString()}, {"recordRevision", revision}}}})))
                   .contentRevision;
  }
  ASSERT_EQ(revision, 3);
  const Json fromThree{{"kind", "annotation"},
                       {"history", {{"recordId", created.id.toStdString()}, {"recordRevision", 3}}},
                       {"input", {{"path", inputFile(0x445566).toStdString()}}}};
  const auto first = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(fromThree)));
  EXPECT_EQ(first.contentRevision, 4);
  EXPECT_EQ(first.title, QStringLiteral("未命名历史记录"));
  EXPECT_EQ(first.assets.size(), 3u);
  for (const auto& old : created.assets) EXPECT_FALSE(QFile::exists(*service->assetStore()->resolveOwned(old)));
  try {
    rethrowFailure(service->archiveRequest(historySaveRequestFromJson(fromThree)));
    FAIL();
  } catch (const HistoryRevisionConflict& e) {
    EXPECT_EQ(e.expectedRevision(), 3);
    EXPECT_EQ(e.actualRevision(), 4);
  }
  Json preserve = fromThree;
  preserve["preserveBeforeReplace"] = true;
  const auto copy = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(preserve)));
  EXPECT_EQ(copy.parentRecordId, created.id);
  EXPECT_EQ(copy.contentRevision, 1);
  EXPECT_EQ(QCoro::waitFor(service->requireRecord(created.id)).contentRevision, 4);
  EXPECT_THROW(rethrowFailure(service->archiveRequest(historySaveRequestFromJson(Json{{"kind", "nope"}}))), HistoryArgumentError);
  EXPECT_THROW(rethrowFailure(service->archiveRequest(historySaveRequestFromJson(Json{{"kind", "ocr"}, {"operation", "update"}}))),
               HistoryArgumentError);
}

TEST_F(ServiceFixture, AnUpdateWithAnInputThatIsNoPictureLeavesTheRecordAlone) {
  const auto created = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(
      Json{{"kind", "annotation"}, {"title", "t"}, {"input", {{"path", inputFile(0x224466).toStdString()}}}})));
  const QString notes = dir.filePath("notes.png");
  testing::writeFile(notes, "these are notes, not pixels");
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  for (const QString& path : {notes, fifo}) {
    SCOPED_TRACE(path.toStdString());
    const Json update{{"kind", "annotation"},
                      {"title", "changed"},
                      {"history", {{"recordId", created.id.toStdString()}, {"recordRevision", 1}}},
                      {"input", {{"path", path.toStdString()}}}};
    try {
      rethrowFailure(service->archiveRequest(historySaveRequestFromJson(update)));
      ADD_FAILURE() << "the input must be refused";
    } catch (const HistoryArgumentError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("History input refused: ")) << e.what();
      EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(path)) << e.what();
    }
    const HistoryRecord stored = QCoro::waitFor(service->requireRecord(created.id));
    EXPECT_EQ(stored.contentRevision, 1);
    EXPECT_EQ(stored.title, QStringLiteral("t"));
    EXPECT_EQ(stored.assets, created.assets);
    for (const auto& asset : created.assets) EXPECT_TRUE(QFile::exists(*service->assetStore()->resolveOwned(asset)));
  }
}

TEST_F(ServiceFixture, SameImageUpdateKeepsFiles) {
  const auto created = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(
      Json{{"kind", "annotation"}, {"title", "t"}, {"input", {{"path", inputFile(0x778899).toStdString()}}}})));
  const QString own = *service->assetStore()->resolveOwned(*created.assetWithRole(HistoryAssetRole::original));
  const auto updated = QCoro::waitFor(service->archiveRequest(historySaveRequestFromJson(
      Json{{"kind", "annotation"}, {"history", {{"recordId", created.id.toStdString()}, {"recordRevision", 1}}},
           {"input", {{"path", own.toStdString()}}}, {"moduleState", {{"usedFallbackModel", true}}}})));
  EXPECT_EQ(updated.assets, created.assets);
  EXPECT_TRUE(updated.fallbackUsed);
}

TEST_F(ServiceFixture, QueriesPageRangeAndSearch) {
  const std::int64_t now = service->database()->nowMillis();
  for (const char* id : {"a1", "a2", "a3"}) insert(testing::sampleRecord(id, now - 1000));
  auto english = testing::sampleRecord("en", now - 2000);
  english.ocrText = "Quarterly report 100% done";
  insert(english);
  auto chinese = testing::sampleRecord("zh", now - 3000);
  chinese.ocrText = QStringLiteral("季度 报告");
  insert(chinese);
  auto quoted = testing::sampleRecord("q", now - 4000);
  quoted.note = QStringLiteral("say a\"b now");
  insert(quoted);
  auto red = testing::sampleRecord("red", now - 5000, HistoryRecordKind::color);
  red.colorsJson = R"(["#E53935"])";
  insert(red);
  auto grey = testing::sampleRecord("grey", now - 5000, HistoryRecordKind::color);
  grey.colorsJson = R"(["#808080"])";
  insert(grey);
  const QDateTime yesterday = QDateTime(QDateTime::currentDateTime().date().addDays(-1), QTime(12, 0));
  insert(testing::sampleRecord("old", yesterday.toMSecsSinceEpoch()));

  HistoryQuery page;
  page.mode = HistorySearchMode::keyword;
  page.pageSize = 2;
  auto first = QCoro::waitFor(service->query(page));
  ASSERT_EQ(first.records.size(), 2u);
  EXPECT_EQ(first.records[0].id, "a3");
  page.cursorCreatedAt = first.nextCursorCreatedAt;
  page.cursorId = first.nextCursorId;
  EXPECT_EQ(QCoro::waitFor(service->query(page)).records[0].id, "a1");

  EXPECT_EQ(HistoryDatabase::ftsQuery("a\"b"), "\"a\"\"b\"*");
  struct Case {
    HistorySearchMode mode;
    QString text;
    std::vector<QString> ids;
  };
  const std::vector<Case> cases{
      {HistorySearchMode::keyword, "report", {"en"}},
      {HistorySearchMode::keyword, QStringLiteral("季度"), {"zh"}},
      {HistorySearchMode::keyword, "a\"b", {"q"}},
      {HistorySearchMode::smart, QStringLiteral("红色"), {"red"}},
      {HistorySearchMode::smart, QStringLiteral("灰"), {"grey"}},
      {HistorySearchMode::time, QStringLiteral("昨天"), {"old"}},
  };
  for (const auto& c : cases) {
    HistoryQuery q;
    q.mode = c.mode;
    q.text = c.text;
    std::vector<QString> ids;
    for (const auto& r : QCoro::waitFor(service->query(q)).records) ids.push_back(r.id);
    EXPECT_EQ(ids, c.ids) << c.text.toStdString();
  }
  HistoryQuery smart;
  smart.text = "report";
  const auto ranked = QCoro::waitFor(service->query(smart));
  EXPECT_EQ(ranked.records.front().id, "en");
  EXPECT_EQ(ranked.total, 1) << "without a semantic index only keyword matches are ranked";
  EXPECT_EQ(ranked.message, QStringLiteral("语义模型未就绪，已回退到关键词结果"));
  for (const char* bad : {"2024-03-05~2024-03-01", "2024-02-30"}) {
    HistoryQuery q;
    q.mode = HistorySearchMode::time;
    q.text = bad;
    EXPECT_TRUE(QCoro::waitFor(service->query(q)).message->startsWith(QStringLiteral("无法解析时间"))) << bad;
  }
}

TEST(HistoryQueryFallback, LikeSearchTakesWildcardsLiterally) {
  QTemporaryDir dir;
  HistoryDatabase db(dir.filePath("history.db"));
  db.initialize();
  // A second connection that never ran initialize has ftsAvailable false: it takes the LIKE path, as
  // on a library without FTS5.
  HistoryDatabase noFts(dir.filePath("history.db"));
  auto exact = testing::sampleRecord("exact", 2);
  exact.note = "100% sure";
  db.insert(exact);
  auto near = testing::sampleRecord("near", 1);
  near.note = "1000 sure";
  db.insert(near);
  HistoryQuery q;
  q.mode = HistorySearchMode::keyword;
  q.text = "100%";
  const auto rows = noFts.query(q);
  ASSERT_EQ(rows.records.size(), 1u);
  EXPECT_EQ(rows.records[0].id, "exact");
}

TEST_F(ServiceFixture, DeletionClearingAndRootSwitch) {
  const auto first = archivePng("one");
  QCoro::waitFor(service->deleteRecords({first.id, first.id, "unknown"}));
  EXPECT_FALSE(QCoro::waitFor(service->findRecord(first.id)));
  EXPECT_FALSE(QDir(historyFolder() + "/assets/" + first.id).exists());

  const QString moved = dir.filePath("moved");
  QDir().mkpath(moved);
  const auto old = archivePng("old root");
  EXPECT_EQ(QCoro::waitFor(service->setRootPath(moved)), moved);
  const auto fresh = archivePng("new root");
  EXPECT_TRUE(service->originalAssetPath(fresh)->startsWith(moved));
  EXPECT_TRUE(service->originalAssetPath(old)->startsWith(historyFolder() + "/assets"));
  QCoro::waitFor(service->setRootPath(historyFolder() + "/assets"));
  EXPECT_EQ(testing::scalar(service->database()->path(), "SELECT COUNT(*) FROM history_locations"), 2);
  EXPECT_THROW(rethrowFailure(service->setRootPath(dir.filePath("missing"))), DirectoryValidationException);

  const std::int64_t now = service->database()->nowMillis();
  for (int i = 0; i < 130; ++i) insert(testing::sampleRecord(QStringLiteral("bulk%1").arg(i, 3, 10, QChar('0')), now + i));
  auto preparing = testing::sampleRecord("preparing", now);
  preparing.lifecycleState = "preparing";
  insert(preparing);
  QCoro::waitFor(service->clearAll());
  EXPECT_EQ(service->database()->activeRecordIds().size(), 0u);
  EXPECT_TRUE(service->database()->findAny("preparing"));
}

TEST_F(ServiceFixture, OcrClaimsAndChatStoreAbsence) {
  HistoryArchiveInput input;
  input.draft.fields.title = "ocr me";
  input.draft.fields.ocrStatus = "pending";
  const auto record = QCoro::waitFor(service->archive(input));
  const auto claimed = QCoro::waitFor(service->claimPendingOcr());
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->ocrStatus, "processing");
  EXPECT_FALSE(QCoro::waitFor(service->claimPendingOcr()));
  const auto done = QCoro::waitFor(service->completeOcr(record.id, "hello"));
  EXPECT_EQ(done.contentRevision, 2);
  EXPECT_THROW(rethrowFailure(service->completeOcr("missing", "x")), HistoryStateError);
  try {
    rethrowFailure(aiChatConversationsOf(*service).load());
    FAIL();
  } catch (const HistoryStateError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("HistoryService 未初始化"));
  }
}

}  // namespace
}  // namespace app
