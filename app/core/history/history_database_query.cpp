#include "app/core/history/history_database.h"

#include <QRegularExpression>

#include "app/core/history/history_record_row.h"
#include "app/core/history/history_time_range.h"

namespace app {

QString HistoryDatabase::ftsQuery(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QStringList terms;
  for (const QString& term : text.trimmed().split(space, Qt::SkipEmptyParts)) {
    QString quoted = term;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    terms << QLatin1Char('"') + quoted + QStringLiteral("\"*");
  }
  return terms.join(QStringLiteral(" AND "));
}

namespace {
// LIKE patterns treat the user's own "%", "_" and "\" literally.
QString likePattern(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}
}  // namespace

std::optional<HistorySearchEntries> HistoryDatabase::smartCandidates(const HistoryQuery& q) {
  if (q.mode != HistorySearchMode::smart) return std::nullopt;
  HistoryRecordTally::Filter filter;
  if (const auto named = HistoryTimeRange::named(q.range, nowMillis())) filter.intervals.push_back({named->start, named->end});
  filter.kind = q.kind;
  std::lock_guard lock(connection_.mutex());
  return tally_.activeEntries(filter);
}

HistoryQueryRows HistoryDatabase::query(const HistoryQuery& q, bool applyText, bool withCount, bool withAssets) {
  // The SQL is assembled only from the fixed fragments below; every value is a bound parameter.
  std::string where = "lifecycle_state = ?";
  std::vector<SqlValue> params{QStringLiteral("active")};
  // The same conditions for the in-memory count, as long as no text condition joins them.
  HistoryRecordTally::Filter filter;
  bool textCondition = false;
  const auto now = nowMillis();
  if (const auto named = HistoryTimeRange::named(q.range, now)) {
    where += " AND created_at >= ? AND created_at < ?";
    params.push_back(named->start);
    params.push_back(named->end);
    filter.intervals.push_back({named->start, named->end});
  }
  if (q.kind) {
    where += " AND kind = ?";
    params.push_back(nameOf(*q.kind));
    filter.kind = q.kind;
  }
  const QString trimmed = q.text.trimmed();
  if (q.mode == HistorySearchMode::time) {
    const auto parsed = HistoryTimeRange::parse(trimmed, now);
    if (parsed.outcome == HistoryTimeRange::ParseOutcome::unreadable) {
      HistoryQueryRows rows;
      rows.timeUnreadable = true;
      return rows;
    }
    if (parsed.outcome == HistoryTimeRange::ParseOutcome::interval) {
      where += " AND created_at >= ? AND created_at < ?";
      params.push_back(parsed.range.start);
      params.push_back(parsed.range.end);
      filter.intervals.push_back({parsed.range.start, parsed.range.end});
    }
  }
  if (applyText && !trimmed.isEmpty() && q.mode != HistorySearchMode::time) {
    if (ftsAvailable_) {
      const QString expression = ftsQuery(trimmed);
      if (!expression.isEmpty()) {
        where += " AND id IN (SELECT record_id FROM history_fts WHERE history_fts MATCH ?)";
        params.push_back(expression);
        textCondition = true;
      }
    } else {
      const QString pattern = likePattern(trimmed.toLower());
      where += " AND (lower(title) LIKE ? ESCAPE '\\'";
      for (const char* column : {"source_app", "source_file_name", "note", "ocr_text", "corrected_ocr_text",
                                 "source_text", "corrected_source_text", "translated_text",
                                 "corrected_translation_text", "colors_json"}) {
        where += std::string(" OR lower(coalesce(") + column + ", '')) LIKE ? ESCAPE '\\'";
      }
      where += ")";
      for (int i = 0; i < 11; ++i) params.push_back(pattern);
      textCondition = true;
    }
  }

  std::lock_guard lock(connection_.mutex());
  HistoryQueryRows rows;
  if (withCount) {
    std::optional<std::int64_t> known;
    if (!textCondition) known = tally_.countActive(filter);
    rows.count = known ? *known : counts_.count("SELECT COUNT(*) AS count FROM history_records WHERE " + where, params);
  }
  std::string cursor;
  if (q.cursorCreatedAt && q.cursorId) {
    // One numbered parameter for both uses of the cursor time: with two, SQLite cannot tell that both
    // branches bound created_at by the same value and scans the index from the newest record on,
    // so every page would cost as much as all the pages before it.
    const std::string time = "?" + std::to_string(params.size() + 1);
    const std::string id = "?" + std::to_string(params.size() + 2);
    cursor = " AND (created_at < " + time + " OR (created_at = " + time + " AND id < " + id + "))";
    params.push_back(*q.cursorCreatedAt);
    params.push_back(*q.cursorId);
  }
  params.push_back(static_cast<std::int64_t>(q.pageSize) + 1);
  auto select = connection_.prepare(
      ("SELECT * FROM history_records WHERE " + where + cursor + " ORDER BY created_at DESC, id DESC LIMIT ?").c_str());
  select.bindAll(params);
  while (select.step()) rows.records.push_back(historyRecordFromRow(select));
  const bool more = rows.records.size() > static_cast<size_t>(q.pageSize);
  if (more) rows.records.resize(static_cast<size_t>(q.pageSize));
  if (withAssets) attachAssets(rows.records);
  if (more && !rows.records.empty()) {
    rows.nextCursorCreatedAt = rows.records.back().createdAt;
    rows.nextCursorId = rows.records.back().id;
  }
  return rows;
}

std::optional<HistoryRecord> HistoryDatabase::claimPendingOcr() {
  std::lock_guard lock(connection_.mutex());
  const auto now = nowMillis();
  const auto expired = now - kOcrLeaseMillis;
  QString id;
  {
    auto stmt = connection_.prepare(
        "SELECT id FROM history_records WHERE lifecycle_state = 'active' AND (ocr_status = 'pending' OR "
        "(ocr_status = 'processing' AND ocr_lease_at > 0 AND ocr_lease_at <= ?)) ORDER BY created_at ASC LIMIT 1");
    stmt.bindAll({expired});
    if (!stmt.step()) return std::nullopt;
    id = requiredText(stmt.value(0), "id");
  }
  const int changed = connection_.run(
      "UPDATE history_records SET ocr_status = 'processing', ocr_lease_at = ? WHERE id = ? AND "
      "(ocr_status = 'pending' OR (ocr_status = 'processing' AND ocr_lease_at > 0 AND ocr_lease_at <= ?))",
      {now, id, expired});
  if (changed == 0) return std::nullopt;
  return find(id);
}

HistoryRecord HistoryDatabase::completeOcr(const QString& id, const QString& text) {
  std::lock_guard lock(connection_.mutex());
  const HistoryRecord stored = require(id);
  HistoryRecord updated = stored;
  updated.ocrStatus = QStringLiteral("done");
  updated.ocrText = text;
  updated.contentRevision = stored.contentRevision + 1;
  updated.updatedAt = nowMillis();
  transaction([&] {
    save(updated, stored.contentRevision);
    connection_.run("UPDATE history_records SET ocr_lease_at = 0 WHERE id = ?", {id});
  });
  return require(id);
}

void HistoryDatabase::failOcr(const QString& id) {
  connection_.run("UPDATE history_records SET ocr_status = 'failed', ocr_lease_at = 0, updated_at = ? WHERE id = ?",
                  {nowMillis(), id});
}

void HistoryDatabase::releaseOcr(const QString& id) {
  connection_.run("UPDATE history_records SET ocr_status = 'pending', ocr_lease_at = 0 WHERE id = ?", {id});
}

}  // namespace app
