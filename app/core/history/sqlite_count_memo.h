#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/history/sqlite_connection.h"

namespace app {

// Remembers the answers of COUNT statements until the database changes, so a refreshed or paged
// history view does not scan the records table again. A change through this connection moves its
// total-changes counter; one committed by another connection or process moves data_version. Inside
// an open transaction nothing is read from or kept in memory: a rollback undoes rows without moving
// either counter.
class SqliteCountMemo {
 public:
  explicit SqliteCountMemo(SqliteConnection& connection) : connection_(connection) {}

  // Runs `sql` (one row, the count in column 0; a missing or NULL count is 0) unless the same
  // statement with the same parameters was answered since the last change.
  std::int64_t count(const std::string& sql, const std::vector<SqlValue>& params);

 private:
  struct Stamp {
    std::int64_t changes = 0;
    std::int64_t dataVersion = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp();
  std::int64_t run(const std::string& sql, const std::vector<SqlValue>& params);

  SqliteConnection& connection_;
  std::optional<Stamp> stamp_;
  std::map<std::pair<std::string, std::vector<SqlValue>>, std::int64_t> answers_;
};

}  // namespace app
