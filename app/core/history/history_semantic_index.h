#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_query.h"

namespace app {

// What the history queries need of the semantic indexer and its index coordinator. The indexer itself
// comes later; until then the service runs with `unavailableSemanticIndex()`.
class HistorySemanticIndex {
 public:
  virtual ~HistorySemanticIndex() = default;
  virtual HistorySemanticStatus status() const = 0;
  // Embeds one text at interactive priority; nullopt when not ready or the embedding fails. Blocking.
  virtual std::optional<std::vector<float>> embed(const QString& text) = 0;
  // Queues a record for (re-)indexing without waiting. Thread-safe.
  virtual void enqueueRecord(const QString& recordId) = 0;
  virtual void cancelIndex() = 0;
  virtual void rebuildAll() = 0;
  virtual HistoryIndexProgress progress() const = 0;
};

// An index that is never ready: searches fall back to keyword ranking.
class UnavailableSemanticIndex final : public HistorySemanticIndex {
 public:
  HistorySemanticStatus status() const override { return HistorySemanticStatus::unavailable; }
  std::optional<std::vector<float>> embed(const QString&) override { return std::nullopt; }
  void enqueueRecord(const QString&) override {}
  void cancelIndex() override {}
  void rebuildAll() override {}
  HistoryIndexProgress progress() const override { return {}; }
};

}  // namespace app
