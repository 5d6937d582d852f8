#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_query.h"

namespace app {

class HistoryDatabase;

// The embedding model behind smart search, as the history service and the search use it. Lives on
// the main window's loop; its coroutines resume there.
class HistorySemanticIndexer {
 public:
  virtual ~HistorySemanticIndexer() = default;
  virtual HistorySemanticStatus status() const = 0;
  // Loads the installed model or downloads it; true when the indexer is then ready.
  virtual QCoro::Task<bool> ensureDownloaded() = 0;
  // One text at interactive priority; none when not ready or when the embedding fails.
  virtual QCoro::Task<std::optional<std::vector<float>>> embed(QString text) = 0;
  // The vectors of every chunk of a text in order, at background priority; empty when not ready or
  // when any chunk fails.
  virtual QCoro::Task<std::vector<std::vector<float>>> embedChunks(QString) { co_return {}; }
  // Releases the model, its session and its lease; the indexer is not used afterwards.
  virtual void dispose() = 0;
};

// Keeps the records waiting to be indexed and the one background pass that embeds them. Every
// published progress goes to the callback it was made with. Lives on the main window's loop.
class HistoryIndexCoordinator {
 public:
  virtual ~HistoryIndexCoordinator() = default;
  virtual void enqueueRecord(const QString& recordId) = 0;
  // A full pass over every active record; clears a pending cancel request.
  virtual void rebuildAll() = 0;
  // The running pass stops at its next check.
  virtual void requestCancel() = 0;
  virtual HistoryIndexProgress lastProgress() const = 0;
};

using HistoryIndexProgressListener = std::function<void(const HistoryIndexProgress&)>;

// How the service gets its semantic parts: the indexer with the models root given to initialize (none:
// the configured models root), and the coordinator over the database and that indexer.
struct HistorySemanticFactories {
  std::function<std::shared_ptr<HistorySemanticIndexer>(const std::optional<QString>& modelsRoot)> makeIndexer;
  std::function<std::unique_ptr<HistoryIndexCoordinator>(HistoryDatabase& database, HistorySemanticIndexer& indexer,
                                                         HistoryIndexProgressListener onProgress)>
      makeCoordinator;
};

// An indexer without a model: searches fall back to keyword ranking.
class UnavailableSemanticIndexer final : public HistorySemanticIndexer {
 public:
  HistorySemanticStatus status() const override { return HistorySemanticStatus::unavailable; }
  QCoro::Task<bool> ensureDownloaded() override { co_return false; }
  QCoro::Task<std::optional<std::vector<float>>> embed(QString) override { co_return std::nullopt; }
  void dispose() override {}
};

}  // namespace app
