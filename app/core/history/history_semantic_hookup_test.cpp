// The service's side of semantic search with stand-ins for the indexer and its coordinator, which are
// built with the semantic indexing work: what the service hands them and what it takes from them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"

namespace app {
namespace {

struct Calls {
  std::vector<std::optional<QString>> modelsRoots;
  std::vector<QString> enqueued;
  std::vector<std::string> events;  // rebuild, cancel, dispose in order
};

class StandInIndexer final : public HistorySemanticIndexer {
 public:
  StandInIndexer(Calls& calls, HistorySemanticStatus status) : calls_(calls), status_(status) {}
  HistorySemanticStatus status() const override { return status_; }
  QCoro::Task<bool> ensureDownloaded() override { co_return status_ == HistorySemanticStatus::ready; }
  QCoro::Task<std::optional<std::vector<float>>> embed(QString text) override {
    lastText = text;
    co_return std::vector<float>{1.0f, 0.0f, 0.0f};
  }
  void dispose() override { calls_.events.push_back("dispose"); }
  QString lastText;

 private:
  Calls& calls_;
  HistorySemanticStatus status_;
};

class StandInCoordinator final : public HistoryIndexCoordinator {
 public:
  StandInCoordinator(Calls& calls, HistoryIndexProgressListener publish) : calls_(calls), publish_(std::move(publish)) {}
  void enqueueRecord(const QString& id) override { calls_.enqueued.push_back(id); }
  void rebuildAll() override {
    calls_.events.push_back("rebuild");
    progress_.phase = HistoryIndexPhase::indexing;
    progress_.total = 2;
    publish_(progress_);
  }
  void requestCancel() override { calls_.events.push_back("cancel"); }
  HistoryIndexProgress lastProgress() const override { return progress_; }

 private:
  Calls& calls_;
  HistoryIndexProgressListener publish_;
  HistoryIndexProgress progress_;
};

struct HookupFixture : ::testing::Test {
  QTemporaryDir dir;
  Calls calls;
  StandInIndexer* indexer = nullptr;
  std::vector<HistoryIndexProgress> heard;
  std::unique_ptr<HistoryService> service;

  void start(HistorySemanticStatus status) {
    testing::ensureApplication();
    HistoryServiceConfig config;
    config.applicationSupportDirectory = dir.path();
    config.semantic.makeIndexer = [this, status](const std::optional<QString>& modelsRoot) {
      calls.modelsRoots.push_back(modelsRoot);
      auto made = std::make_shared<StandInIndexer>(calls, status);
      indexer = made.get();
      return made;
    };
    config.semantic.makeCoordinator = [this](HistoryDatabase&, HistorySemanticIndexer&,
                                             HistoryIndexProgressListener publish) {
      return std::make_unique<StandInCoordinator>(calls, std::move(publish));
    };
    service = std::make_unique<HistoryService>(std::move(config));
    service->setIndexProgressListener([this](const HistoryIndexProgress& p) { heard.push_back(p); });
    QCoro::waitFor(service->initialize(QStringLiteral("/models")));
  }
  HistoryRecord textRecord(const QString& id, const QString& text, std::int64_t createdAt) {
    auto r = testing::sampleRecord(id, createdAt);
    r.title = text;
    service->database()->insert(r);
    return r;
  }
};

TEST_F(HookupFixture, ReadyModelStartsAFullPassAndProgressReachesTheListener) {
  start(HistorySemanticStatus::ready);
  ASSERT_EQ(calls.modelsRoots.size(), 1u);
  EXPECT_EQ(calls.modelsRoots[0], QStringLiteral("/models"));
  QCoreApplication::processEvents();
  EXPECT_EQ(calls.events, std::vector<std::string>{"rebuild"});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].phase, HistoryIndexPhase::indexing);

  HistoryArchiveInput input;
  input.draft.fields.title = "queued";
  const auto record = QCoro::waitFor(service->archive(input));
  EXPECT_EQ(calls.enqueued, std::vector<QString>{record.id});

  QCoro::waitFor(service->cancelSemanticIndex());
  QCoro::waitFor(service->retrySemanticIndex());
  service->dispose();
  EXPECT_EQ(calls.events, (std::vector<std::string>{"rebuild", "cancel", "rebuild", "cancel", "dispose"}));
}

TEST_F(HookupFixture, SmartRankingUsesStoredEmbeddingsAndQueuesStaleOnes) {
  start(HistorySemanticStatus::ready);
  const std::int64_t now = service->database()->nowMillis();
  // Neither title contains the query; only the stored vector can lift "close" above the newer "far".
  textRecord("close", "invoice from march", now - 2000);
  textRecord("far", "holiday photo", now - 1000);
  textRecord("stale", "unindexed note", now - 3000);
  ASSERT_TRUE(service->database()->saveEmbeddingChunksIfCurrent("close", 1, {{0.0f, 1.0f, 0.0f}, {0.9f, 0.1f, 0.0f}}));
  ASSERT_TRUE(service->database()->saveEmbeddingChunksIfCurrent("far", 1, {{0.0f, 0.0f, 1.0f}}));
  calls.enqueued.clear();

  HistoryQuery q;
  q.text = "  bill  ";
  const auto result = QCoro::waitFor(service->query(q));
  EXPECT_EQ(indexer->lastText, "query: bill");
  ASSERT_EQ(result.records.size(), 3u);
  EXPECT_EQ(result.records[0].id, "close");
  EXPECT_TRUE(result.semanticReady);
  EXPECT_EQ(result.indexProgress.phase, HistoryIndexPhase::indexing);
  EXPECT_EQ(calls.enqueued, std::vector<QString>{"stale"});

  // A colour code is matched exactly and never embedded.
  indexer->lastText.clear();
  q.text = "#FF0000";
  QCoro::waitFor(service->query(q));
  EXPECT_TRUE(indexer->lastText.isEmpty());
}

TEST_F(HookupFixture, ModelStillDownloadingFallsBackToKeywords) {
  start(HistorySemanticStatus::downloading);
  QCoreApplication::processEvents();
  EXPECT_TRUE(calls.events.empty());  // no full pass before the model is ready
  textRecord("a", "report", service->database()->nowMillis());
  HistoryQuery q;
  q.text = "report";
  const auto result = QCoro::waitFor(service->query(q));
  EXPECT_FALSE(result.semanticReady);
  EXPECT_EQ(result.message, QStringLiteral("正在准备语义模型，当前先显示关键词结果"));
  EXPECT_TRUE(indexer->lastText.isEmpty());
}

}  // namespace
}  // namespace app
