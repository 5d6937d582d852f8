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

HistorySearchEngine::HistorySearchEngine(HistoryDatabase& database, HistorySemanticIndexer& indexer,
                                         HistoryIndexCoordinator* coordinator)
    : database_(database), indexer_(indexer), coordinator_(coordinator) {}

std::optional<QString> HistorySearchEngine::colorCode(const QString& text) {
  QString code = text.trimmed().toLower();
  if (code.startsWith(QLatin1Char('#'))) code.remove(0, 1);
  static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-f]{6}|[0-9a-f]{8})$"));
  if (!hex.match(code).hasMatch()) return std::nullopt;
  return code;
}

QCoro::Task<std::optional<std::vector<float>>> HistorySearchEngine::queryVector(HistoryQuery query) {
  const QString trimmed = query.text.trimmed();
  if (query.mode != HistorySearchMode::smart || trimmed.isEmpty() || colorCode(trimmed)) co_return std::nullopt;
  if (indexer_.status() != HistorySemanticStatus::ready) co_return std::nullopt;
  try {
    co_return co_await indexer_.embed(QStringLiteral("query: ") + trimmed);
  } catch (const std::exception&) {
    co_return std::nullopt;  // ranking goes on with semantic scores of 0
  }
}

void HistorySearchEngine::enqueueRecord(const QString& recordId) {
  if (coordinator_) coordinator_->enqueueRecord(recordId);
}

void HistorySearchEngine::indexPending() {
  if (coordinator_ && indexer_.status() == HistorySemanticStatus::ready) coordinator_->rebuildAll();
}

void HistorySearchEngine::cancelIndex() {
  if (coordinator_) coordinator_->requestCancel();
}

void HistorySearchEngine::retryIndex() {
  if (coordinator_) coordinator_->rebuildAll();
}

void HistorySearchEngine::rebuildIndex() {
  if (coordinator_) coordinator_->rebuildAll();
}

HistorySemanticStatus HistorySearchEngine::status() const { return indexer_.status(); }

HistoryIndexProgress HistorySearchEngine::indexProgress() const {
  return coordinator_ ? coordinator_->lastProgress() : HistoryIndexProgress{};
}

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
                                          const std::optional<std::vector<float>>& queryVector,
                                          std::vector<QString>* stale) {
  if (record.kind == HistoryRecordKind::color || !queryVector || record.searchableText().trimmed().isEmpty()) {
    return 0.0;
  }
  if (database_.embeddingRevisionFor(record.id) != record.contentRevision) {
    if (stale) stale->push_back(record.id);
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

std::vector<HistoryRecord> HistorySearchEngine::rank(const HistoryQuery& query, std::vector<HistoryRecord> records,
                                                     const std::optional<std::vector<float>>& queryVector,
                                                     std::vector<QString>* stale) {
  const QString trimmed = query.text.trimmed();
  if (query.mode != HistorySearchMode::smart || trimmed.isEmpty()) return records;
  const QString normalized = trimmed.toLower();
  const std::optional<QString> code = colorCode(trimmed);
  const std::int64_t now = database_.nowMillis();
  struct Scored {
    double score;
    bool exactColor;
  };
  std::vector<Scored> scored;
  scored.reserve(records.size());
  for (const auto& record : records) {
    const QString t = record.searchableText().toLower();
    const double lexical = lexicalScore(t, normalized);
    const bool contains = !t.isEmpty() && t.contains(normalized);
    const double age = std::clamp<double>(std::trunc((now - record.createdAt) / 86'400'000.0), 0.0, 3650.0);
    const double semantic = semanticScore(record, queryVector, stale);
    const double score = 0.6 * semantic + 0.25 * lexical + 0.1 * (contains ? 1.0 : 0.0) + 0.05 * (1.0 - age / 3650.0);
    scored.push_back({score, code && matchesColor(record, *code)});
  }
  // Sorting positions keeps the records themselves from being moved around.
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Scored& a = scored[x];
    const Scored& b = scored[y];
    if (a.exactColor != b.exactColor) return a.exactColor;
    if (a.score != b.score) return a.score > b.score;
    if (records[x].createdAt != records[y].createdAt) return records[x].createdAt > records[y].createdAt;
    if (records[x].id != records[y].id) return records[x].id > records[y].id;
    return x < y;
  });
  std::vector<HistoryRecord> ranked;
  ranked.reserve(records.size());
  for (size_t i : order) ranked.push_back(std::move(records[i]));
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

std::optional<QString> HistorySearchEngine::statusMessage(HistorySemanticStatus status,
                                                         const HistoryIndexProgress& progress, std::int64_t unindexed) {
  switch (status) {
    case HistorySemanticStatus::unavailable: return QStringLiteral("语义模型未就绪，已回退到关键词结果");
    case HistorySemanticStatus::downloading: return QStringLiteral("正在准备语义模型，当前先显示关键词结果");
    case HistorySemanticStatus::failed: return QStringLiteral("语义模型不可用，已回退到关键词结果");
    case HistorySemanticStatus::ready: {
      if (progress.message) return progress.message;
      if (unindexed != 0) return QStringLiteral("语义模型已就绪，部分记录正在建立索引");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace app
