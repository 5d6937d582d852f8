#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/sqlite_connection.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// One journal row as stored.
struct HistoryOperationRow {
  QString id;
  QString kind;
  std::optional<QString> recordId;
  SqlValue payloadJson;
  QString state;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
};

// The journal of history writes: the history_operations table of the SQLite database, one row per
// write from "prepared" to "done", its payload the JSON that recovery replays. Writers run inside the
// caller's transaction; readers take the connection's lock.
class HistoryOperationJournal {
 public:
  HistoryOperationJournal(SqliteConnection& connection, const common::Clock& clock)
      : connection_(connection), clock_(clock) {}

  void insert(const QString& id, const QString& kind, const common::Json& payload, const QString& recordId,
              const QString& state = QStringLiteral("prepared"));
  void updatePayload(const QString& id, const common::Json& payload, const std::optional<QString>& state = std::nullopt);
  void updateState(const QString& id, const QString& state = QStringLiteral("cleanup"));
  void complete(const QString& id);
  std::vector<HistoryOperationRow> prepared();
  std::vector<HistoryOperationRow> operationsFor(const QString& recordId);

 private:
  std::int64_t nowMillis() const { return clock_.wallMicros() / 1000; }

  SqliteConnection& connection_;
  const common::Clock& clock_;
};

}  // namespace app
