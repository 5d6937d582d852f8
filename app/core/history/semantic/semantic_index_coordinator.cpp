#include "app/core/history/semantic/semantic_index_coordinator.h"

#include <algorithm>

#include "app/core/history/history_database.h"

namespace app {

SemanticIndexCoordinator::SemanticIndexCoordinator(HistoryDatabase& database, HistorySemanticIndexer& indexer,
                                                   HistoryIndexProgressListener onProgress)
    : database_(database), indexer_(indexer), onProgress_(std::move(onProgress)) {}

Completion<bool> SemanticIndexCoordinator::queue(const QString& recordId) {
  const QString id = recordId.trimmed();
  if (id.isEmpty()) {
    Completion<bool> nothing;
    nothing.complete(false);
    return nothing;
  }
  addPending(id);
  return ensureRunner();
}

void SemanticIndexCoordinator::rebuildAll() {
  rebuildRequested_ = true;
  cancelRequested_ = false;
  ensureRunner();
}

void SemanticIndexCoordinator::addPending(const QString& id) {
  if (std::find(pending_.begin(), pending_.end(), id) == pending_.end()) pending_.push_back(id);
}

Completion<bool> SemanticIndexCoordinator::ensureRunner() {
  if (running_) return *running_;
  Completion<bool> run;
  running_ = run;
  runThenContinue(run);
  return run;
}

QCoro::Task<void> SemanticIndexCoordinator::runThenContinue(Completion<bool> thisRun) {
  try {
    co_await run();
  } catch (const std::exception&) {
    // a failed run leaves its records pending; the next queueing or full pass tries again
  }
  if (running_ && running_->sameAs(thisRun)) running_.reset();
  if (!cancelled_ && indexer_.status() == HistorySemanticStatus::ready && (!pending_.empty() || rebuildRequested_)) {
    ensureRunner();
  }
  cancelled_ = false;
  thisRun.complete(true);
}

QCoro::Task<void> SemanticIndexCoordinator::run() {
  if (indexer_.status() != HistorySemanticStatus::ready) {
    publish(HistoryIndexPhase::waiting, 0, 0, 0, QStringLiteral("语义模型未就绪，等待模型准备完成"));
    co_return;
  }
  std::vector<QString> ids = rebuildRequested_ ? database_.activeRecordIds() : pending_;
  std::erase_if(pending_, [&](const QString& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
  rebuildRequested_ = false;
  if (ids.empty()) {
    publish(HistoryIndexPhase::idle, 0, 0, 0);
    co_return;
  }
  const auto total = std::int64_t(ids.size());
  std::int64_t completed = 0;
  std::int64_t failed = 0;
  publish(HistoryIndexPhase::indexing, total, 0, 0);
  // Loop state at function scope: GCC 12 mis-destroys locals of a nested block around a co_await.
  RecordOutcome outcome = RecordOutcome::completed;
  for (size_t j = 0; j < ids.size(); ++j) {
    if (cancelRequested_) {
      cancelRun(ids, j, completed, failed);
      co_return;
    }
    outcome = co_await indexRecord(ids[j]);
    if (outcome == RecordOutcome::cancelled) {
      cancelRun(ids, j, completed, failed);
      co_return;
    }
    if (outcome == RecordOutcome::completed) ++completed;
    else ++failed;
    publish(HistoryIndexPhase::indexing, total, completed, failed);
  }
  if (failed > 0) {
    publish(HistoryIndexPhase::failed, total, completed, failed,
            QString::number(failed) + QStringLiteral(" 条记录索引失败，可重试"));
  } else {
    publish(HistoryIndexPhase::idle, total, completed, failed);
  }
}

QCoro::Task<SemanticIndexCoordinator::RecordOutcome> SemanticIndexCoordinator::indexRecord(QString id) {
  const std::optional<HistoryRecord> record = database_.find(id);
  if (!record) co_return RecordOutcome::completed;
  const std::int64_t revision = record->contentRevision;
  if (record->kind == HistoryRecordKind::color) {
    if (record->semanticStatus != QLatin1String("skipped") || record->indexRevision != revision) {
      database_.markSemanticSkipped(id, revision);
    }
    co_return RecordOutcome::completed;
  }
  if (database_.embeddingRevisionFor(id) == revision) co_return RecordOutcome::completed;
  const QString text = record->searchableText().trimmed();
  if (text.isEmpty()) {
    database_.markSemanticSkipped(id, revision);
    co_return RecordOutcome::completed;
  }
  const QString passage = QStringLiteral("passage: ") + text;
  std::vector<std::vector<float>> vectors;
  bool raised = false;
  try {
    vectors = co_await indexer_.embedChunks(passage);
  } catch (const std::exception&) {
    raised = true;
  }
  if (cancelRequested_) co_return RecordOutcome::cancelled;
  bool stored = false;
  if (!raised && !vectors.empty()) {
    try {
      stored = database_.saveEmbeddingChunksIfCurrent(id, revision, vectors);
    } catch (const std::exception&) {
      stored = false;
    }
  }
  if (stored) co_return RecordOutcome::completed;
  database_.markSemanticFailed(id, revision);
  co_return RecordOutcome::failed;
}

void SemanticIndexCoordinator::cancelRun(const std::vector<QString>& ids, size_t from, std::int64_t completed,
                                         std::int64_t failed) {
  for (size_t i = from; i < ids.size(); ++i) addPending(ids[i]);
  cancelled_ = true;
  cancelRequested_ = false;
  publish(HistoryIndexPhase::cancelled, std::int64_t(ids.size()), completed, failed,
          QStringLiteral("语义索引已取消，可稍后重试"));
}

void SemanticIndexCoordinator::publish(HistoryIndexPhase phase, std::int64_t total, std::int64_t completed,
                                       std::int64_t failed, std::optional<QString> message) {
  lastProgress_ = HistoryIndexProgress{phase, total, completed, failed, std::move(message)};
  if (onProgress_) onProgress_(lastProgress_);
}

}  // namespace app
