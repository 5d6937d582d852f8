// The indexer on a tiny encoder made by the build (through the interpreter and the real worker) and
// the coordinator over a real history database.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include "app/core/history/history_database.h"
#include "app/core/history/history_test_support.h"
#include "app/core/history/semantic/history_model_indexer.h"
#include "app/core/history/semantic/semantic_index_coordinator.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "worker/worker_test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::waitForTask;
using namespace std::chrono_literals;

QString fixture(const char* name) { return qEnvironmentVariable("SEMANTIC_FIXTURES_DIR") + "/" + name; }

QString sha256Of(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

double length(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += double(x) * x;
  return std::sqrt(sum);
}

// Counts ids per code point, plus the two special tokens, as a stand-in for a real vocabulary.
class CodePointTokenizer final : public HistoryTokenizer {
 public:
  explicit CodePointTokenizer(int perPoint = 1) : perPoint_(perPoint) {}
  std::vector<std::int64_t> encode(std::string_view text, std::int64_t maxLength) const override {
    const auto points = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU32String().size();
    const auto n = std::min<std::int64_t>(maxLength, std::int64_t(points) * perPoint_ + 2);
    return std::vector<std::int64_t>(size_t(n), 5);
  }

 private:
  int perPoint_;
};

TEST(SemanticChunking, ChunksFitTheTokenBudgetAndOverlapBy32) {
  const CodePointTokenizer tokenizer;
  EXPECT_TRUE(HistoryModelIndexer::tokenChunks(QStringLiteral("   "), tokenizer).isEmpty());
  const QString chinese(100, QChar(0x4E00));
  EXPECT_EQ(HistoryModelIndexer::tokenChunks(chinese, tokenizer), QStringList{chinese});

  QString longText;
  for (int i = 0; i < 1000; ++i) longText += QChar(u'a' + i % 26);
  const QStringList chunks = HistoryModelIndexer::tokenChunks(longText, tokenizer);
  ASSERT_EQ(chunks.size(), 3);
  EXPECT_EQ(chunks[0], longText.left(478));  // 478 points + 2 special tokens = 480
  EXPECT_EQ(chunks[1], longText.mid(478 - 32, 478));
  EXPECT_EQ(chunks[2], longText.mid(2 * (478 - 32)));

  // Surrogate pairs stay whole.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(500);
  for (const auto& chunk : HistoryModelIndexer::tokenChunks(emoji, tokenizer)) EXPECT_FALSE(chunk.back().isHighSurrogate());
}

TEST(SemanticChunking, WhenNotOnePointFitsTheChunkIs128PointsOrTheRest) {
  const CodePointTokenizer greedy(500);
  const QString text(300, QChar(u'x'));
  const QStringList chunks = HistoryModelIndexer::tokenChunks(text, greedy);
  ASSERT_EQ(chunks.size(), 3);
  EXPECT_EQ(chunks[0].size(), 128);
  EXPECT_EQ(chunks[1].size(), 128);  // starts at 96
  EXPECT_EQ(chunks[2].size(), 300 - 192);
}

TEST(SemanticVectors, PoolingOutputNamesAndBackend) {
  EXPECT_EQ(HistoryModelIndexer::meanPool({1, 2, 3}, {1, 3}, 5), (std::vector<float>{1, 2, 3}));
  std::vector<float> rows;
  for (int i = 0; i < 7; ++i) rows.insert(rows.end(), {float(i), 10.0f});
  EXPECT_EQ(HistoryModelIndexer::meanPool(rows, {1, 7, 2}, 5), (std::vector<float>{2.0f, 10.0f}));
  EXPECT_EQ(HistoryModelIndexer::meanPool(rows, {1, 7, 2}, 0), (std::vector<float>{0, 0}));

  EXPECT_EQ(HistoryModelIndexer::outputName({"pooler_output", "Last_Hidden_State"}), "Last_Hidden_State");
  EXPECT_EQ(HistoryModelIndexer::outputName({"only"}), "only");
  EXPECT_THROW(HistoryModelIndexer::outputName({"a", "b"}), std::runtime_error);

  const std::pair<const char*, InferencePlanBackend> cases[] = {
      {" DirectML ", InferencePlanBackend::directml}, {"cpu", InferencePlanBackend::cpu},
      {"gpu", InferencePlanBackend::autoSelect}, {"", InferencePlanBackend::autoSelect}};
  for (const auto& [value, backend] : cases) {
    qputenv("QUORVEL_SEMANTIC_BACKEND", value);
    EXPECT_EQ(HistoryModelIndexer::backendFromEnvironment(), backend) << value;
  }
  qunsetenv("QUORVEL_SEMANTIC_BACKEND");
}

// A models root with the fixture installed where the indexer looks for it.
class IndexerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureApplication();
    ASSERT_TRUE(QFileInfo::exists(fixture("encoder.onnx")));
    manifest = {QStringLiteral("tests/tiny-e5"), QStringLiteral("761b726"), {}};
  }
  void install(const char* model = "encoder.onnx") {
    const ModelRegistry registry(root.path(), caches, verifier);
    const QDir version(QDir(registry.modelDir(QString::fromLatin1(kSemanticRegistryId))).filePath("761b726"));
    QDir().mkpath(version.filePath("onnx"));
    QFile::copy(fixture(model), version.filePath("onnx/model_int8.onnx"));
    QFile::copy(fixture("tokenizer.json"), version.filePath("tokenizer.json"));
    manifest.files = {{"onnx/model_int8.onnx", sha256Of(version.filePath("onnx/model_int8.onnx"))},
                      {"tokenizer.json", sha256Of(version.filePath("tokenizer.json"))}};
  }
  std::shared_ptr<HistoryModelIndexer> make(NativeInferenceBridge* bridge = nullptr) {
    HistoryModelIndexer::Services services{verifier, tables, caches, bridge, QString(), {}, manifest};
    services.download = HistoryModelIndexer::defaultDownloadOptions();
    return std::make_shared<HistoryModelIndexer>(services, root.path());
  }

  QTemporaryDir root;
  ModelFileVerifier verifier;
  ModelInstallTables tables;
  ModelRegistryCaches caches;
  HistoryModelManifest manifest;
};

TEST_F(IndexerTest, LoadsCheckedFilesAndEmbedsUnitVectorsThroughTheInterpreter) {
  install();
  const auto indexer = make();
  EXPECT_EQ(indexer->status(), HistorySemanticStatus::unavailable);
  ASSERT_TRUE(waitForTask(indexer->ensureDownloaded())) << indexer->lastError().value_or("").toStdString();
  EXPECT_FALSE(indexer->runsNatively());
  EXPECT_EQ(tables.leases.size(), 1u);

  const auto vectors = waitForTask(indexer->embedChunks("passage: receipt invoice"));
  ASSERT_EQ(vectors.size(), 1u);
  EXPECT_EQ(vectors[0].size(), 8u);
  EXPECT_NEAR(length(vectors[0]), 1.0, 1e-5);
  const auto query = waitForTask(indexer->embed("passage: receipt invoice"));
  ASSERT_TRUE(query);
  EXPECT_EQ(*query, vectors[0]);
  EXPECT_NE(*waitForTask(indexer->embed("cat dog")), vectors[0]);
  indexer->dispose();
  EXPECT_EQ(tables.leases.begin()->second, 0);
}

TEST_F(IndexerTest, MissingAltered_AndUndigestedFilesNeverLoad) {
  // Missing: unavailable, and with no digest known nothing is downloaded.
  manifest.files = {{"onnx/model_int8.onnx", ""}, {"tokenizer.json", ""}};
  auto indexer = make();
  EXPECT_FALSE(waitForTask(indexer->loadLocal()));
  EXPECT_EQ(indexer->status(), HistorySemanticStatus::unavailable);
  EXPECT_FALSE(waitForTask(indexer->ensureDownloaded()));
  EXPECT_EQ(indexer->status(), HistorySemanticStatus::failed);
  EXPECT_TRUE(indexer->lastError()->startsWith(QStringLiteral("语义模型下载失败：no SHA-256 digest is known for ")))
      << indexer->lastError()->toStdString();

  install();
  manifest.files[1].sha256 = QString(64, QChar(u'0'));
  indexer = make();
  EXPECT_FALSE(waitForTask(indexer->loadLocal()));
  EXPECT_EQ(indexer->status(), HistorySemanticStatus::failed);
  EXPECT_EQ(indexer->lastError(), QStringLiteral("模型文件校验失败：tokenizer.json"));
  EXPECT_TRUE(waitForTask(indexer->embedChunks("cat")).empty());
}

TEST_F(IndexerTest, AnUnreadableModelIsALoadFailure) {
  install();
  const QString modelPath = make()->versionDir() + "/onnx/model_int8.onnx";
  QFile::remove(modelPath);
  testing::writeFile(modelPath, "not a model");
  manifest.files[0].sha256 = sha256Of(modelPath);
  const auto indexer = make();
  EXPECT_FALSE(waitForTask(indexer->loadLocal()));
  EXPECT_EQ(indexer->status(), HistorySemanticStatus::failed);
  EXPECT_TRUE(indexer->lastError()->startsWith(QStringLiteral("模型加载失败："))) << indexer->lastError()->toStdString();
}

// The bridge on the real worker, inside a CPU-capped job as in the application.
class WorkerIndexerTest : public IndexerTest {
 protected:
  void SetUp() override {
    IndexerTest::SetUp();
    std::string why;
    job = worker::testing::TestJob::make(platform::system::kCpuRateControlEnable |
                                             platform::system::kCpuRateControlHardCap,
                                         7000, &why);
    if (!job) GTEST_SKIP() << why;
    qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job->name()));
    qputenv("TOLVANE_TEST_WORKER_PROGRAM", QByteArray::fromStdString(worker::testing::workerProgram()));
    qputenv("QUORVEL_INFERENCE_WORKER", qgetenv("TOLVANE_TEST_LAUNCHER"));
    platform::BinaryMessenger::link(appSide, hostSide);
    NativeInferenceBridge::Options options;
    options.hostProgramDirectory = root.filePath("host");
    options.supervisor.helloTimeout = 5s;
    bridge = std::make_unique<NativeInferenceBridge>(appSide, coordinator, options);
  }
  void TearDown() override {
    if (bridge) waitForTask(bridge->dispose());
    qunsetenv("QUORVEL_INFERENCE_WORKER");
  }
  std::optional<worker::testing::TestJob> job;
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger hostSide;
  InferenceResourceCoordinator coordinator;
  std::unique_ptr<NativeInferenceBridge> bridge;
};

TEST_F(WorkerIndexerTest, EmbedsNativelyWithTheInterpretersVectors) {
  install();
  const auto interpreted = make();
  ASSERT_TRUE(waitForTask(interpreted->ensureDownloaded()));
  const auto expected = waitForTask(interpreted->embedChunks("passage: screen capture"));

  const auto native = make(bridge.get());
  ASSERT_TRUE(waitForTask(native->ensureDownloaded()));
  ASSERT_TRUE(native->runsNatively());
  const auto vectors = waitForTask(native->embedChunks("passage: screen capture"));
  EXPECT_TRUE(native->runsNatively());
  ASSERT_EQ(vectors.size(), 1u);
  ASSERT_EQ(vectors[0].size(), expected[0].size());
  for (size_t i = 0; i < vectors[0].size(); ++i) EXPECT_NEAR(vectors[0][i], expected[0][i], 1e-5);
}

TEST_F(WorkerIndexerTest, AnAmbiguousOutputListFallsBackToTheInterpretersFirstOutput) {
  install("two_outputs.onnx");
  const auto indexer = make(bridge.get());
  ASSERT_TRUE(waitForTask(indexer->ensureDownloaded()));
  ASSERT_TRUE(indexer->runsNatively());
  const auto vectors = waitForTask(indexer->embedChunks("cat"));
  EXPECT_FALSE(indexer->runsNatively());
  ASSERT_EQ(vectors.size(), 1u);
  EXPECT_NEAR(length(vectors[0]), 1.0, 1e-5);
}

// --- the coordinator over a real database ---------------------------------------------------

// The real indexer with a hook that runs before each record is embedded.
class HookedIndexer final : public HistorySemanticIndexer {
 public:
  explicit HookedIndexer(HistoryModelIndexer& real) : real_(real) {}
  HistorySemanticStatus status() const override { return real_.status(); }
  QCoro::Task<bool> ensureDownloaded() override { return real_.ensureDownloaded(); }
  QCoro::Task<std::optional<std::vector<float>>> embed(QString text) override { return real_.embed(text); }
  // Answers through the event loop, so a pass is still running when the call that started it
  // returns: an interpreter run that ends before it is awaited would finish the whole pass inside it.
  QCoro::Task<std::vector<std::vector<float>>> embedChunks(QString text) override {
    if (beforeEmbed) beforeEmbed(text);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return co_await real_.embedChunks(text);
  }
  void dispose() override {}
  std::function<void(const QString&)> beforeEmbed;

 private:
  HistoryModelIndexer& real_;
};

class CoordinatorTest : public IndexerTest {
 protected:
  void SetUp() override {
    IndexerTest::SetUp();
    install();
    indexer = make();
    hooked = std::make_unique<HookedIndexer>(*indexer);
    database = std::make_unique<HistoryDatabase>(dbDir.filePath("history.db"));
    database->initialize();
    coordinator = std::make_unique<SemanticIndexCoordinator>(*database, *hooked, [this](const auto& progress) {
      published.push_back(progress);
      if (onProgress) onProgress(progress);
    });
  }
  QString add(const QString& id, const QString& title, HistoryRecordKind kind = HistoryRecordKind::capture) {
    HistoryRecord record = testing::sampleRecord(id, 1000 + std::int64_t(++added), kind);
    record.title = title;
    database->insert(record);
    return id;
  }
  // Waits for the run and every run it started.
  void settle(Completion<bool> run) {
    waitForTask(run.result());
    while (coordinator->isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  qint64 scalar(const char* sql) { return testing::scalar(dbDir.filePath("history.db"), sql); }

  QTemporaryDir dbDir;
  std::shared_ptr<HistoryModelIndexer> indexer;
  std::unique_ptr<HookedIndexer> hooked;
  std::unique_ptr<HistoryDatabase> database;
  std::unique_ptr<SemanticIndexCoordinator> coordinator;
  std::vector<HistoryIndexProgress> published;
  std::function<void(const HistoryIndexProgress&)> onProgress;
  int added = 0;
};

TEST_F(CoordinatorTest, StoresVectorsAndSkipsBlankAndColourRecords) {
  ASSERT_TRUE(waitForTask(indexer->ensureDownloaded()));
  add("r1", "receipt invoice");
  add("blank", "");
  add("colour", "cat", HistoryRecordKind::color);
  const Completion<bool> first = coordinator->queue(QStringLiteral("r1"));
  for (const char* id : {"blank", "r1", "colour", "  "}) coordinator->enqueueRecord(QString::fromLatin1(id));
  // The first queueing started a run that took "r1"; the rest wait for the next run.
  EXPECT_EQ(coordinator->pending(), (std::vector<QString>{"blank", "r1", "colour"}));
  settle(first);
  EXPECT_TRUE(coordinator->pending().empty());

  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_embedding_chunks WHERE record_id = 'r1'"), 1);
  EXPECT_EQ(scalar("SELECT length(vector) FROM history_embedding_chunks WHERE record_id = 'r1'"), 4 * 8);
  EXPECT_EQ(scalar("SELECT dimensions FROM history_embedding_chunks WHERE record_id = 'r1'"), 8);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_records WHERE semantic_status = 'skipped' AND index_revision = "
                   "content_revision AND id IN ('blank', 'colour')"),
            2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_records WHERE semantic_status = 'ready' AND id = 'r1'"), 1);
  EXPECT_EQ(coordinator->lastProgress().phase, HistoryIndexPhase::idle);
  EXPECT_EQ(coordinator->lastProgress().failed, 0);
}

TEST_F(CoordinatorTest, ACancelAtTheFourthRecordPutsTheRestBackAndStartsNoRun) {
  ASSERT_TRUE(waitForTask(indexer->ensureDownloaded()));
  for (int i = 0; i < 10; ++i) add(QStringLiteral("r%1").arg(i), QStringLiteral("cat dog %1").arg(i));
  onProgress = [this](const HistoryIndexProgress& p) {
    if (p.phase == HistoryIndexPhase::indexing && p.completed == 3) coordinator->requestCancel();
  };
  coordinator->rebuildAll();
  ASSERT_TRUE(coordinator->isRunning());
  waitForTask(coordinator->queue(QStringLiteral("r0")).result());  // joins the running pass
  EXPECT_FALSE(coordinator->isRunning());
  const auto& last = coordinator->lastProgress();
  EXPECT_EQ(last.phase, HistoryIndexPhase::cancelled);
  EXPECT_EQ(last.total, 10);
  EXPECT_EQ(last.completed, 3);
  EXPECT_EQ(last.message, QStringLiteral("语义索引已取消，可稍后重试"));
  EXPECT_EQ(coordinator->pending().size(), 7u);  // the fourth to the tenth, newest first
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT record_id) FROM history_embedding_chunks"), 3);
}

TEST_F(CoordinatorTest, WaitsForTheModelAndCountsChangedRecordsAsFailed) {
  add("r1", "receipt");
  settle(coordinator->queue(QStringLiteral("r1")));
  EXPECT_EQ(coordinator->lastProgress().phase, HistoryIndexPhase::waiting);
  EXPECT_EQ(coordinator->lastProgress().message, QStringLiteral("语义模型未就绪，等待模型准备完成"));
  EXPECT_EQ(coordinator->pending(), std::vector<QString>{"r1"});

  ASSERT_TRUE(waitForTask(indexer->ensureDownloaded()));
  add("r2", "invoice");
  // r2 changes while it is embedded: nothing is stored or marked for it.
  hooked->beforeEmbed = [this](const QString& text) {
    if (text.contains("invoice")) database->connection().run("UPDATE history_records SET content_revision = 2 WHERE id = 'r2'");
  };
  settle(coordinator->queue(QStringLiteral("r2")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_embedding_chunks WHERE record_id = 'r1'"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_embedding_chunks WHERE record_id = 'r2'"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM history_records WHERE id = 'r2' AND semantic_status = 'pending'"), 1);
  const auto failedRun = std::find_if(published.begin(), published.end(),
                                      [](const auto& p) { return p.phase == HistoryIndexPhase::failed; });
  ASSERT_NE(failedRun, published.end());
  EXPECT_EQ(failedRun->failed, 1);
  EXPECT_EQ(failedRun->message, QStringLiteral("1 条记录索引失败，可重试"));
}

}  // namespace
}  // namespace app
