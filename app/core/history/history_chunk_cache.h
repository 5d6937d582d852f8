#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QHash>
#include <QString>

#include "app/core/history/sqlite_connection.h"

namespace app {

// The semantic model's chunk vectors of every record, decoded once and kept in memory, so that a
// query with semantic scores reads no chunk rows. Kept up to date by the record tally, which names the
// records whose embedding rows changed (this connection's writes and other processes' alike); those
// are read again before the next answer. Only the newest stored revision's chunks are kept: older
// ones never score. Callers hold the connection's lock.
class HistoryChunkCache {
 public:
  struct Record {
    std::int64_t newestRevision = 0;
    std::vector<std::vector<float>> chunks;  // of the newest revision, in table order
  };

  HistoryChunkCache(SqliteConnection& connection, QString modelId);

  void forget(const std::set<std::string>* recordIds);  // nullptr: every record
  // Reads what is missing or was forgotten; false when a chunk row is not as this build writes them
  // (callers then read the table their own way).
  bool load();
  // The record's chunks; none when nothing of the model is stored for it.
  const Record* find(const QString& recordId) const;

 private:
  bool readInto(const char* sql, const std::vector<SqlValue>& params);

  SqliteConnection& connection_;
  const QString modelId_;
  std::optional<QHash<QString, Record>> records_;
  std::set<std::string> forgotten_;
};

}  // namespace app
