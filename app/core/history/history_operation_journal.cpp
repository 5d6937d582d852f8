#include "app/core/history/history_operation_journal.h"

namespace app {

namespace {
std::vector<HistoryOperationRow> readOperations(SqliteStatement& stmt) {
  std::vector<HistoryOperationRow> rows;
  while (stmt.step()) {
    HistoryOperationRow row;
    row.id = requiredText(stmt.value("id"), "id");
    row.kind = requiredText(stmt.value("kind"), "kind");
    const auto recordId = stmt.value("record_id");
    if (const auto* s = std::get_if<QString>(&recordId)) row.recordId = *s;
    row.payloadJson = stmt.value("payload_json");
    row.state = requiredText(stmt.value("state"), "state");
    row.createdAt = optionalInt(stmt.value("created_at"), "created_at").value_or(0);
    row.updatedAt = optionalInt(stmt.value("updated_at"), "updated_at").value_or(0);
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace

void HistoryOperationJournal::insert(const QString& id, const QString& kind, const common::Json& payload,
                                     const QString& recordId, const QString& state) {
  const auto now = nowMillis();
  connection_.run(
      "INSERT INTO history_operations (id, kind, record_id, payload_json, state, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, kind, recordId, QString::fromStdString(common::writeJson(payload)), state, now, now});
}

void HistoryOperationJournal::updatePayload(const QString& id, const common::Json& payload,
                                            const std::optional<QString>& state) {
  const QString json = QString::fromStdString(common::writeJson(payload));
  if (state) {
    connection_.run("UPDATE history_operations SET payload_json = ?, state = ?, updated_at = ? WHERE id = ?",
                    {json, *state, nowMillis(), id});
  } else {
    connection_.run("UPDATE history_operations SET payload_json = ?, updated_at = ? WHERE id = ?",
                    {json, nowMillis(), id});
  }
}

void HistoryOperationJournal::updateState(const QString& id, const QString& state) {
  connection_.run("UPDATE history_operations SET state = ?, updated_at = ? WHERE id = ?", {state, nowMillis(), id});
}

void HistoryOperationJournal::complete(const QString& id) { updateState(id, QStringLiteral("done")); }


std::vector<HistoryOperationRow> HistoryOperationJournal::prepared() {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare(
      "SELECT * FROM history_operations WHERE state IN ('prepared', 'deleting', 'cleanup') "
      "ORDER BY created_at ASC, rowid ASC");
  return readOperations(stmt);
}

std::vector<HistoryOperationRow> HistoryOperationJournal::operationsFor(const QString& recordId) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("SELECT * FROM history_operations WHERE record_id = ? ORDER BY created_at, rowid");
  stmt.bindAll({recordId});
  return readOperations(stmt);
}

}  // namespace app
