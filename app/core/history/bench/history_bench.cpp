// Archive throughput for 1920 x 1080 captures, and query latency over 10,000 and 100,000 records:
// the keyword (full-text) and smart pages and the plain listing through the service, against a plain
// "SELECT ... LIMIT" of the same page, a full ordered scan of every row and a scan of every embedding
// chunk on the same connection; the smart page right after a save and the first smart page of a newly
// opened history (which reads the search entries of every record), straight away and after its
// listing page; a record save, the listing right after a save or after another connection's commit,
// and opening an existing file. Query benchmarks run one query per repetition and report the median
// and the 95th percentile (the smart queries, which read every record, repeat 10 times, the rest 40);
// the first smart pages also report cpuMs, the CPU time of every thread of the process per query.
// Every non-colour record carries a current embedding chunk, as after a finished index pass; the
// embedding model is a stand-in (a fixed vector), so the smart query with semantic scores measures
// the database and ranking side only.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include <time.h>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "common/uuid.h"

namespace {

using namespace app;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "history_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  (void)instance;
}

// A capture-like picture: flat panels, text-like strokes and a photo-like gradient, so the PNG is
// about as large as a real desktop capture rather than a solid fill.
QByteArray capturePng(int seed) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(0xFFF3F4F6);
  QPainter p(&image);
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int i = 0; i < 40; ++i) {
    p.fillRect(QRect(random() % 1800, random() % 1000, 40 + random() % 400, 20 + random() % 200),
               QColor::fromRgb(random() & 0xFFFFFF));
  }
  for (int line = 0; line < 400; ++line) {
    p.setPen(QColor::fromRgb(random() & 0x3F3F3F));
    const int y = 10 + (line % 100) * 10, x = 20 + (line / 100) * 470;
    p.drawLine(x, y, x + 60 + static_cast<int>(random() % 380), y);
  }
  QLinearGradient g(0, 700, 600, 1080);
  g.setColorAt(0, Qt::darkCyan);
  g.setColorAt(1, Qt::darkMagenta);
  p.fillRect(QRect(0, 700, 600, 380), g);
  for (int i = 0; i < 20000; ++i) image.setPixel(random() % 600, 700 + random() % 380, random() | 0xFF000000);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void BM_ArchiveCapture(benchmark::State& state) {
  ensureApplication();
  QTemporaryDir dir;
  HistoryServiceConfig config;
  config.historyDirectory = dir.filePath("history");
  HistoryService service(std::move(config));
  QCoro::waitFor(service.initialize());
  HistoryArchiveInput input;
  input.draft.fields.kind = HistoryRecordKind::capture;
  input.draft.fields.title = QStringLiteral("截图");
  input.draft.fields.ocrStatus = QStringLiteral("pending");
  input.originalBytes = capturePng(1);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const HistoryRecord record = QCoro::waitFor(service.archive(input));
    bytes += record.byteSize;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
  state.counters["pngBytes"] = static_cast<double>(input.originalBytes->size());
}
BENCHMARK(BM_ArchiveCapture)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

constexpr int kDimensions = 384;

std::vector<float> fixedVector(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> v(kDimensions);
  for (float& x : v) x = value(random);
  return v;
}

// Ready or not as the benchmark wants; embeds every text as the same fixed vector.
class StandInIndexer final : public HistorySemanticIndexer {
 public:
  bool ready = false;
  HistorySemanticStatus status() const override {
    return ready ? HistorySemanticStatus::ready : HistorySemanticStatus::unavailable;
  }
  QCoro::Task<bool> ensureDownloaded() override { co_return ready; }
  QCoro::Task<std::optional<std::vector<float>>> embed(QString) override { co_return fixedVector(1); }
  void dispose() override {}
};

class IdleCoordinator final : public HistoryIndexCoordinator {
 public:
  void enqueueRecord(const QString&) override {}
  void rebuildAll() override {}
  void requestCancel() override {}
  HistoryIndexProgress lastProgress() const override { return {}; }
};

// One history folder per record count, filled once: captures with OCR text (1 % mention "report"),
// translations and colour records, each non-colour record with its three asset rows and one current
// embedding chunk.
struct Corpus {
  QTemporaryDir dir;
  std::shared_ptr<StandInIndexer> indexer = std::make_shared<StandInIndexer>();
  std::unique_ptr<HistoryService> service;
};

// Cleared before main returns, while the Qt application still exists.
std::map<int, std::unique_ptr<Corpus>> built;

Corpus& corpus(int count) {
  auto& slot = built[count];
  if (slot) return *slot;
  ensureApplication();
  slot = std::make_unique<Corpus>();
  HistoryServiceConfig config;
  config.historyDirectory = slot->dir.filePath("history");
  config.semantic.makeIndexer = [indexer = slot->indexer](const std::optional<QString>&) { return indexer; };
  config.semantic.makeCoordinator = [](HistoryDatabase&, HistorySemanticIndexer&, HistoryIndexProgressListener) {
    return std::make_unique<IdleCoordinator>();
  };
  slot->service = std::make_unique<HistoryService>(std::move(config));
  QCoro::waitFor(slot->service->initialize());
  // Rows go in through the service's own connection, so each insert writes its full-text row the way
  // a save does.
  HistoryDatabase& db = *slot->service->database();
  const QString location = *slot->service->assetStore()->currentLocationId();
  static const char* words[] = {"meeting", "invoice", "screenshot", "error", "dialog", "settings", "build",
                                "季度", "报告", "会议", "发票", "截图", "错误", "设置", "窗口", "表格"};
  std::mt19937 random(7);
  const std::int64_t now = db.nowMillis();
  QByteArray chunkBytes;
  for (float f : fixedVector(2)) chunkBytes.append(reinterpret_cast<const char*>(&f), 4);  // little-endian host
  db.transaction([&] {
    for (int i = 0; i < count; ++i) {
      HistoryRecord r;
      r.id = common::uuidV4();
      r.kind = i % 20 == 0 ? HistoryRecordKind::color : i % 5 == 0 ? HistoryRecordKind::translation
                                                                    : HistoryRecordKind::capture;
      r.title = QStringLiteral("截图 %1").arg(i);
      r.createdAt = now - static_cast<std::int64_t>(i) * 60'000;  // one a minute, back in time
      r.updatedAt = r.createdAt;
      QStringList text;
      for (int w = 0; w < 24; ++w) text << QString::fromUtf8(words[random() % std::size(words)]);
      if (i % 100 == 7) text << QStringLiteral("report");
      if (r.kind == HistoryRecordKind::color) {
        r.colorsJson = QStringLiteral("[\"#%1\"]").arg(random() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
      } else if (r.kind == HistoryRecordKind::translation) {
        r.sourceText = text.join(' ');
        r.translatedText = text.mid(0, 12).join(' ');
      } else {
        r.ocrText = text.join(' ');
      }
      if (r.kind != HistoryRecordKind::color) {
        r.indexRevision = 1;
        r.semanticStatus = QStringLiteral("ready");
      }
      db.insert(r);
      if (r.kind == HistoryRecordKind::color) continue;
      db.connection().run(
          "INSERT INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, vector) "
          "VALUES (?, ?, 1, 0, ?, ?)",
          {r.id, QString::fromLatin1(kHistorySemanticModelId), std::int64_t{kDimensions}, chunkBytes});
      std::vector<HistoryAsset> assets;
      for (auto role : {HistoryAssetRole::original, HistoryAssetRole::rendered, HistoryAssetRole::thumbnail}) {
        HistoryAsset a;
        a.id = common::uuidV4();
        a.recordId = r.id;
        a.locationId = location;
        a.role = role;
        a.relativePath = r.id + QLatin1Char('/') + nameOf(role) + QLatin1Char('-') + a.id + QStringLiteral(".png");
        a.sha256 = QString(64, QLatin1Char('0'));
        a.byteSize = 400'000;
        assets.push_back(a);
      }
      db.insertAssets(assets);
    }
  });
  return *slot;
}

double percentile95(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
}

void runQuery(benchmark::State& state, const HistoryQuery& query, bool semanticReady = false) {
  Corpus& c = corpus(static_cast<int>(state.range(0)));
  c.indexer->ready = semanticReady;
  HistoryService& service = *c.service;
  QCoro::waitFor(service.query(query));  // warm the page cache once
  std::int64_t returned = 0;
  for (auto _ : state) returned = static_cast<std::int64_t>(QCoro::waitFor(service.query(query)).records.size());
  state.counters["records"] = static_cast<double>(returned);
}

void BM_KeywordQuery(benchmark::State& state) {
  HistoryQuery q;
  q.mode = HistorySearchMode::keyword;
  q.text = QStringLiteral("report");
  runQuery(state, q);
}

void BM_SmartQuery(benchmark::State& state) {
  HistoryQuery q;
  q.text = QStringLiteral("report");
  runQuery(state, q);
}

// The same with the semantic model ready: every candidate is also scored against its chunk vectors.
void BM_SmartQuerySemantic(benchmark::State& state) {
  HistoryQuery q;
  q.text = QStringLiteral("report");
  runQuery(state, q, true);
}

void BM_ListingPage(benchmark::State& state) {
  runQuery(state, HistoryQuery{});  // smart mode, empty text: the history window's first page
}

void BM_PlainSelect(benchmark::State& state) {
  HistoryDatabase& db = *corpus(static_cast<int>(state.range(0))).service->database();
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::lock_guard lock(db.connection().mutex());
    auto select = db.connection().prepare(
        "SELECT * FROM history_records WHERE lifecycle_state = 'active' ORDER BY created_at DESC, id DESC LIMIT 61");
    rows = 0;
    while (select.step()) ++rows;
  }
  state.counters["records"] = static_cast<double>(rows);
}

// Every active row with every column, newest first: what ranking from the table has to read at least.
void BM_FullOrderedScan(benchmark::State& state) {
  HistoryDatabase& db = *corpus(static_cast<int>(state.range(0))).service->database();
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::lock_guard lock(db.connection().mutex());
    auto select = db.connection().prepare(
        "SELECT * FROM history_records WHERE lifecycle_state = 'active' ORDER BY created_at DESC, id DESC");
    rows = 0;
    while (select.step()) {
      for (int column = 0; column < select.columnCount(); ++column) benchmark::DoNotOptimize(select.value(column));
      ++rows;
    }
  }
  state.counters["records"] = static_cast<double>(rows);
}

// Every stored chunk of the model, bytes only: what the smart query with semantic scores reads at least.
void BM_ChunkScan(benchmark::State& state) {
  HistoryDatabase& db = *corpus(static_cast<int>(state.range(0))).service->database();
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::lock_guard lock(db.connection().mutex());
    auto select = db.connection().prepare("SELECT record_id, vector FROM history_embedding_chunks WHERE model_id = ?");
    select.bindAll({QString::fromLatin1(kHistorySemanticModelId)});
    rows = 0;
    while (select.step()) {
      benchmark::DoNotOptimize(select.blobBytes(1));
      ++rows;
    }
  }
  state.counters["chunks"] = static_cast<double>(rows);
}

// A revision-checked save, as the editor makes one: the next revision over the stored one.
void saveNextRevision(HistoryDatabase& db, HistoryRecord& record) {
  const std::int64_t expected = record.contentRevision;
  record.contentRevision = expected + 1;
  db.save(record, expected);
}

// The smart page right after a save: the search entries re-read the saved row only.
void BM_SmartQueryAfterSave(benchmark::State& state) {
  Corpus& c = corpus(static_cast<int>(state.range(0)));
  c.indexer->ready = false;
  HistoryDatabase& db = *c.service->database();
  HistoryRecord record = *db.find(db.activeRecordIds()[static_cast<size_t>(state.range(0) / 4)]);
  HistoryQuery q;
  q.text = QStringLiteral("report");
  QCoro::waitFor(c.service->query(q));
  for (auto _ : state) {
    state.PauseTiming();
    saveNextRevision(db, record);
    state.ResumeTiming();
    QCoro::waitFor(c.service->query(q));
  }
}

// CPU time of the whole process, every thread's: on a shared machine it shows the work a query does
// apart from the time it waits for a processor.
double processCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The first smart page of a history opened anew: every record's search entry is read once; with
// listFirst, after the window's first page, the listing, which counted every record: as a user meets it.
void measureFirstSmartQuery(benchmark::State& state, bool listFirst) {
  Corpus& c = corpus(static_cast<int>(state.range(0)));
  const QString folder = QFileInfo(c.service->database()->path()).absolutePath();
  HistoryQuery q;
  q.text = QStringLiteral("report");
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HistoryServiceConfig config;
    config.historyDirectory = folder;
    auto opened = std::make_unique<HistoryService>(std::move(config));
    QCoro::waitFor(opened->initialize());
    if (listFirst) QCoro::waitFor(opened->query(HistoryQuery{}));
    state.ResumeTiming();
    const double cpuBefore = processCpuMillis();
    QCoro::waitFor(opened->query(q));
    cpu += processCpuMillis() - cpuBefore;
    state.PauseTiming();
    opened.reset();
    state.ResumeTiming();
  }
  state.counters["cpuMs"] = cpu / static_cast<double>(state.iterations());
}

void BM_SmartQueryFirstAfterOpen(benchmark::State& state) { measureFirstSmartQuery(state, false); }

void BM_SmartQueryFirstAfterListing(benchmark::State& state) { measureFirstSmartQuery(state, true); }

// One revision-checked save of a record, which refreshes its full-text row.
void BM_RecordSave(benchmark::State& state) {
  HistoryDatabase& db = *corpus(static_cast<int>(state.range(0))).service->database();
  HistoryRecord record = *db.find(db.activeRecordIds()[static_cast<size_t>(state.range(0) / 2)]);
  for (auto _ : state) {
    saveNextRevision(db, record);
  }
}

// The listing page right after a save: the counts re-read the facts of the saved row only.
void BM_ListingAfterSave(benchmark::State& state) {
  Corpus& c = corpus(static_cast<int>(state.range(0)));
  HistoryDatabase& db = *c.service->database();
  HistoryRecord record = *db.find(db.activeRecordIds()[static_cast<size_t>(state.range(0) / 3)]);
  for (auto _ : state) {
    state.PauseTiming();
    saveNextRevision(db, record);
    state.ResumeTiming();
    QCoro::waitFor(c.service->query(HistoryQuery{}));
  }
}

// The listing page right after another connection (another process) changed a record.
void BM_ListingAfterOtherCommit(benchmark::State& state) {
  Corpus& c = corpus(static_cast<int>(state.range(0)));
  HistoryDatabase other(c.service->database()->path());
  static std::int64_t note = 0;  // a new value each time: writing a row unchanged commits nothing
  for (auto _ : state) {
    state.PauseTiming();
    other.connection().run("UPDATE history_records SET note = ? WHERE rowid = 5", {QString::number(++note)});
    state.ResumeTiming();
    QCoro::waitFor(c.service->query(HistoryQuery{}));
  }
}

// Opening an existing file whose full-text rows already share their records' rowids: the check only.
void BM_OpenTiedDatabase(benchmark::State& state) {
  const QString path = corpus(static_cast<int>(state.range(0))).service->database()->path();
  for (auto _ : state) {
    HistoryDatabase db(path);
    db.initialize();
  }
}

#define HISTORY_QUERY_BENCH(fn, repetitions)                                                 \
  BENCHMARK(fn)                                                                              \
      ->Arg(10'000)                                                                          \
      ->Arg(100'000)                                                                         \
      ->Unit(benchmark::kMillisecond)                                                        \
      ->Iterations(1)                                                                        \
      ->UseRealTime()                                                                        \
      ->Repetitions(repetitions)                                                             \
      ->ComputeStatistics("p95", percentile95)                                               \
      ->ReportAggregatesOnly(true)

HISTORY_QUERY_BENCH(BM_PlainSelect, 40);
HISTORY_QUERY_BENCH(BM_FullOrderedScan, 10);
HISTORY_QUERY_BENCH(BM_ChunkScan, 10);
HISTORY_QUERY_BENCH(BM_ListingPage, 40);
HISTORY_QUERY_BENCH(BM_KeywordQuery, 40);
HISTORY_QUERY_BENCH(BM_SmartQuery, 10);
HISTORY_QUERY_BENCH(BM_SmartQuerySemantic, 10);
HISTORY_QUERY_BENCH(BM_SmartQueryAfterSave, 10);
HISTORY_QUERY_BENCH(BM_SmartQueryFirstAfterOpen, 5);
HISTORY_QUERY_BENCH(BM_SmartQueryFirstAfterListing, 5);
HISTORY_QUERY_BENCH(BM_RecordSave, 40);
HISTORY_QUERY_BENCH(BM_ListingAfterSave, 40);
HISTORY_QUERY_BENCH(BM_ListingAfterOtherCommit, 40);
HISTORY_QUERY_BENCH(BM_OpenTiedDatabase, 40);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  built.clear();
  benchmark::Shutdown();
  return 0;
}
