#pragma once

#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_semantic_index.h"
#include "app/core/inference/completion.h"

namespace app {

// One background run at a time embeds the waiting records one after the other and stores their
// vectors only while the record is unchanged. Lives on the main window's loop; the database calls
// are short and made there directly, guarded by the revision conditions of their updates.
class SemanticIndexCoordinator final : public HistoryIndexCoordinator {
 public:
  SemanticIndexCoordinator(HistoryDatabase& database, HistorySemanticIndexer& indexer,
                           HistoryIndexProgressListener onProgress);

  void enqueueRecord(const QString& recordId) override { queue(recordId); }
  void rebuildAll() override;
  void requestCancel() override { cancelRequested_ = true; }
  HistoryIndexProgress lastProgress() const override { return lastProgress_; }

  // As enqueueRecord; settles once the run it joined has finished and the next one, if any, started.
  Completion<bool> queue(const QString& recordId);
  const std::vector<QString>& pending() const { return pending_; }
  bool isRunning() const { return running_.has_value(); }

 private:
  enum class RecordOutcome { completed, failed, cancelled };
  Completion<bool> ensureRunner();
  QCoro::Task<RecordOutcome> indexRecord(QString id);
  QCoro::Task<void> runThenContinue(Completion<bool> run);
  QCoro::Task<void> run();
  void cancelRun(const std::vector<QString>& ids, size_t from, std::int64_t completed, std::int64_t failed);
  void addPending(const QString& id);
  void publish(HistoryIndexPhase phase, std::int64_t total, std::int64_t completed, std::int64_t failed,
               std::optional<QString> message = std::nullopt);

  HistoryDatabase& database_;
  HistorySemanticIndexer& indexer_;
  HistoryIndexProgressListener onProgress_;
  std::vector<QString> pending_;  // insertion order, no repeats
  std::optional<Completion<bool>> running_;
  bool rebuildRequested_ = false;
  bool cancelRequested_ = false;
  bool cancelled_ = false;
  HistoryIndexProgress lastProgress_;
};

}  // namespace app
