#include "app/core/history/history_search_engine.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QRegularExpression>

#include "app/core/history/history_database.h"
#include "app/core/history/history_semantic_index.h"

namespace app {
namespace {

size_t rankedStart(const std::vector<HistoryRecord>& records, const HistoryQuery& query) {
  if (!query.cursorId) return 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].id == *query.cursorId && (!query.cursorCreatedAt || records[i].createdAt == *query.cursorCreatedAt)) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

HistorySearchEngine::HistorySearchEngine(HistoryDatabase& database, HistorySemanticIndex& index)
    : database_(database), index_(index) {}

double HistorySearchEngine::lexicalScore(const QString& t, const QString& q) {
  if (t.isEmpty() || q.isEmpty()) return 0.0;
  if (t.contains(q)) return 1.0;
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList terms = q.split(space, Qt::SkipEmptyParts);
  int hits = 0;
  for (const QString& term : terms) hits += t.contains(term) ? 1 : 0;
  return static_cast<double>(hits) / std::max<qsizetype>(1, terms.size());
}

bool HistorySearchEngine::matchesColor(const HistoryRecord& record, const QString& code) {
  if (record.kind != HistoryRecordKind::color) return false;
  for (std::uint32_t argb : record.colorArgbValues()) {
    const QString h8 = QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0'));
    const QString h6 = h8.right(6);
    if (code == h6 || code == h8 || code == h6 + h8.left(2)) return true;
  }
  return false;
}

double HistorySearchEngine::semanticScore(const HistoryRecord& record,
                                          const std::optional<std::vector<float>>& queryVector) {
  if (record.kind == HistoryRecordKind::color || !queryVector || record.searchableText().trimmed().isEmpty()) {
    return 0.0;
  }
  if (database_.embeddingRevisionFor(record.id) != record.contentRevision) {
    index_.enqueueRecord(record.id);
    return 0.0;
  }
  double queryNorm = 0.0;
  for (float v : *queryVector) queryNorm += double(v) * v;
  double best = 0.0;
  for (const auto& chunk : database_.embeddingChunksFor(record.id)) {
    if (chunk.size() != queryVector->size()) continue;
    double dot = 0.0, norm = 0.0;
    for (size_t i = 0; i < chunk.size(); ++i) {
      dot += double(chunk[i]) * (*queryVector)[i];
      norm += double(chunk[i]) * chunk[i];
    }
    if (norm == 0.0 || queryNorm == 0.0) continue;
    best = std::max(best, std::clamp(dot / (std::sqrt(queryNorm) * std::sqrt(norm)), 0.0, 1.0));
  }
  return best;
}

std::vector<HistoryRecord> HistorySearchEngine::rank(const HistoryQuery& query, std::vector<HistoryRecord> records) {
  const QString trimmed = query.text.trimmed();
  if (query.mode != HistorySearchMode::smart || trimmed.isEmpty()) return records;
  const QString normalized = trimmed.toLower();
  std::optional<QString> colorCode;
  {
    QString code = normalized;
    if (code.startsWith(QLatin1Char('#'))) code.remove(0, 1);
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-f]{6}|[0-9a-f]{8})$"));
    if (hex.match(code).hasMatch()) colorCode = code;
  }
  std::optional<std::vector<float>> queryVector;
  if (index_.status() == HistorySemanticStatus::ready && !colorCode) {
    queryVector = index_.embed(QStringLiteral("query: ") + trimmed);
  }
  const std::int64_t now = database_.nowMillis();
  struct Scored {
    HistoryRecord record;
    double score;
    bool exactColor;
  };
  std::vector<Scored> scored;
  scored.reserve(records.size());
  for (auto& record : records) {
    const QString t = record.searchableText().toLower();
    const double lexical = lexicalScore(t, normalized);
    const bool contains = !t.isEmpty() && t.contains(normalized);
    const double age = std::clamp<double>(std::trunc((now - record.createdAt) / 86'400'000.0), 0.0, 3650.0);
    const double semantic = semanticScore(record, queryVector);
    const double score = 0.6 * semantic + 0.25 * lexical + 0.1 * (contains ? 1.0 : 0.0) + 0.05 * (1.0 - age / 3650.0);
    const bool exact = colorCode && matchesColor(record, *colorCode);
    scored.push_back({std::move(record), score, exact});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.exactColor != b.exactColor) return a.exactColor;
    if (a.score != b.score) return a.score > b.score;
    if (a.record.createdAt != b.record.createdAt) return a.record.createdAt > b.record.createdAt;
    return a.record.id > b.record.id;
  });
  std::vector<HistoryRecord> ranked;
  ranked.reserve(scored.size());
  for (auto& s : scored) ranked.push_back(std::move(s.record));
  return ranked;
}

std::vector<HistoryRecord> HistorySearchEngine::pageRanked(const std::vector<HistoryRecord>& records,
                                                           const HistoryQuery& query) {
  const size_t start = rankedStart(records, query);
  const size_t end = std::min(records.size(), start + static_cast<size_t>(query.pageSize));
  return {records.begin() + static_cast<std::ptrdiff_t>(std::min(start, records.size())),
          records.begin() + static_cast<std::ptrdiff_t>(end)};
}

bool HistorySearchEngine::rankedHasNext(const std::vector<HistoryRecord>& records, const HistoryQuery& query) {
  return rankedStart(records, query) + static_cast<size_t>(query.pageSize) < records.size();
}

std::int64_t HistorySearchEngine::unindexedCount() { return database_.countUnindexed(); }

HistoryIndexProgress HistorySearchEngine::indexProgress() const { return index_.progress(); }

std::optional<QString> HistorySearchEngine::statusMessage(std::int64_t unindexed) const {
  switch (index_.status()) {
    case HistorySemanticStatus::unavailable: return QStringLiteral("语义模型未就绪，已回退到关键词结果");
    case HistorySemanticStatus::downloading: return QStringLiteral("正在准备语义模型，当前先显示关键词结果");
    case HistorySemanticStatus::failed: return QStringLiteral("语义模型不可用，已回退到关键词结果");
    case HistorySemanticStatus::ready: {
      const auto progress = index_.progress();
      if (progress.message) return progress.message;
      if (unindexed != 0) return QStringLiteral("语义模型已就绪，部分记录正在建立索引");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace app
