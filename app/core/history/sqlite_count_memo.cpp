#include "app/core/history/sqlite_count_memo.h"

#include <sqlite3.h>

#include <mutex>

namespace app {

namespace {
// Named time ranges make new parameters every minute; the memo never grows past a handful of views.
constexpr size_t kMaxAnswers = 16;
}  // namespace

std::optional<SqliteCountMemo::Stamp> SqliteCountMemo::stamp() {
  if (sqlite3_get_autocommit(connection_.handle()) == 0) return std::nullopt;
  auto version = connection_.prepare("PRAGMA data_version");
  if (!version.step()) return std::nullopt;
  const auto value = optionalInt(version.value(0), "data_version");
  if (!value) return std::nullopt;
  return Stamp{static_cast<std::int64_t>(sqlite3_total_changes64(connection_.handle())), *value};
}

std::int64_t SqliteCountMemo::run(const std::string& sql, const std::vector<SqlValue>& params) {
  auto stmt = connection_.prepare(sql.c_str());
  stmt.bindAll(params);
  return stmt.step() ? optionalInt(stmt.value(0), "count").value_or(0) : 0;
}

std::int64_t SqliteCountMemo::count(const std::string& sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(connection_.mutex());
  const auto now = stamp();
  if (!now) return run(sql, params);
  if (stamp_ != now || answers_.size() >= kMaxAnswers) {
    answers_.clear();
    stamp_ = now;
  }
  auto key = std::make_pair(sql, params);
  if (const auto found = answers_.find(key); found != answers_.end()) return found->second;
  const std::int64_t answer = run(sql, params);
  answers_.emplace(std::move(key), answer);
  return answer;
}

}  // namespace app
