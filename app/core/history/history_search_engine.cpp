#include "app/core/history/history_search_engine.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QRegularExpression>

#include "app/core/history/history_database.h"
#include "app/core/history/history_semantic_index.h"

namespace app {
namespace {

QStringList queryTerms(const QString& normalizedQuery) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return normalizedQuery.split(space, Qt::SkipEmptyParts);
}

double lexicalScoreOfTerms(const QString& t, const QString& q, const QStringList& terms) {
  if (t.isEmpty() || q.isEmpty()) return 0.0;
  if (t.contains(q)) return 1.0;
  int hits = 0;
  for (const QString& term : terms) hits += t.contains(term) ? 1 : 0;
  return static_cast<double>(hits) / std::max<qsizetype>(1, terms.size());
}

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
  return lexicalScoreOfTerms(t, q, queryTerms(q));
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

double HistorySearchEngine::bestCosine(const std::vector<std::vector<float>>& chunks, const std::vector<float>& query) {
  double queryNorm = 0.0;
  for (float v : query) queryNorm += double(v) * v;
  double best = 0.0;
  for (const auto& chunk : chunks) {
    if (chunk.size() != query.size()) continue;
    double dot = 0.0, norm = 0.0;
    for (size_t i = 0; i < chunk.size(); ++i) {
      dot += double(chunk[i]) * query[i];
      norm += double(chunk[i]) * chunk[i];
    }
    if (norm == 0.0 || queryNorm == 0.0) continue;
    best = std::max(best, std::clamp(dot / (std::sqrt(queryNorm) * std::sqrt(norm)), 0.0, 1.0));
  }
  return best;
}

std::vector<double> HistorySearchEngine::semanticScores(const std::vector<HistoryRecord>& records,
                                                        const std::vector<bool>& scorable,
                                                        const std::vector<float>& query, std::vector<QString>* stale) {
  std::vector<double> scores(records.size(), 0.0);
  // The embedding tables are read a batch of records at a time instead of a few statements per record.
  constexpr size_t kBatch = 200;
  std::vector<size_t> batch;
  const auto flush = [&] {
    std::vector<std::pair<QString, std::int64_t>> keys;
    for (size_t i : batch) keys.emplace_back(records[i].id, records[i].contentRevision);
    const std::vector<HistoryEmbedding> stored = database_.embeddingsFor(keys);
    for (size_t k = 0; k < batch.size(); ++k) {
      const HistoryRecord& record = records[batch[k]];
      if (stored[k].revision != record.contentRevision) {
        if (stale) stale->push_back(record.id);
        continue;
      }
      scores[batch[k]] = bestCosine(stored[k].chunks, query);
    }
    batch.clear();
  };
  for (size_t i = 0; i < records.size(); ++i) {
    if (!scorable[i]) continue;
    batch.push_back(i);
    if (batch.size() == kBatch) flush();
  }
  if (!batch.empty()) flush();
  return scores;
}

std::vector<HistoryRecord> HistorySearchEngine::rank(const HistoryQuery& query, std::vector<HistoryRecord> records,
                                                     const std::optional<std::vector<float>>& queryVector,
                                                     std::vector<QString>* stale) {
  const QString trimmed = query.text.trimmed();
  if (query.mode != HistorySearchMode::smart || trimmed.isEmpty()) return records;
  const QString normalized = trimmed.toLower();
  const QStringList terms = queryTerms(normalized);
  const std::optional<QString> code = colorCode(trimmed);
  const std::int64_t now = database_.nowMillis();
  struct Scored {
    double lexical = 0.0;
    bool contains = false;
    double age = 0.0;
    bool exactColor = false;
    double score = 0.0;
  };
  std::vector<Scored> scored(records.size());
  // Colour records and records without searchable text score 0 semantically.
  std::vector<bool> scorable(records.size(), false);
  for (size_t i = 0; i < records.size(); ++i) {
    const HistoryRecord& record = records[i];
    const QString searchable = record.searchableText();
    scorable[i] = record.kind != HistoryRecordKind::color && !searchable.trimmed().isEmpty();
    const QString t = searchable.toLower();
    scored[i].lexical = lexicalScoreOfTerms(t, normalized, terms);
    scored[i].contains = !t.isEmpty() && t.contains(normalized);
    scored[i].age = std::clamp<double>(std::trunc((now - record.createdAt) / 86'400'000.0), 0.0, 3650.0);
    scored[i].exactColor = code && matchesColor(record, *code);
  }
  const std::vector<double> semantic = queryVector ? semanticScores(records, scorable, *queryVector, stale)
                                                   : std::vector<double>(records.size(), 0.0);
  for (size_t i = 0; i < records.size(); ++i) {
    Scored& s = scored[i];
    s.score = 0.6 * semantic[i] + 0.25 * s.lexical + 0.1 * (s.contains ? 1.0 : 0.0) + 0.05 * (1.0 - s.age / 3650.0);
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
