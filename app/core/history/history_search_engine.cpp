#include "app/core/history/history_search_engine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QDateTime>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <functional>

#include "app/core/history/history_database.h"
#include "app/core/history/history_semantic_index.h"

namespace app {
namespace {

QStringList queryTerms(const QString& normalizedQuery) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return normalizedQuery.split(space, Qt::SkipEmptyParts);
}

// `containsQuery`: whether t contains q, which the caller has found already.
double lexicalScoreOfTerms(const QString& t, const QString& q, const QStringList& terms, bool containsQuery) {
  if (t.isEmpty() || q.isEmpty()) return 0.0;
  if (containsQuery) return 1.0;
  if (terms.size() == 1 && terms.front() == q) return 0.0;  // the lone term is the query, not in t
  int hits = 0;
  for (const QString& term : terms) hits += t.contains(term) ? 1 : 0;
  return static_cast<double>(hits) / std::max<qsizetype>(1, terms.size());
}

// Position after the query's cursor in a ranked list (of records or entries); 0 without one.
template <class Item, class Access>
size_t rankedStart(const std::vector<Item>& ranked, const HistoryQuery& query, Access item) {
  if (!query.cursorId) return 0;
  for (size_t i = 0; i < ranked.size(); ++i) {
    const auto& r = item(ranked[i]);
    if (r.id == *query.cursorId && (!query.cursorCreatedAt || r.createdAt == *query.cursorCreatedAt)) return i + 1;
  }
  return 0;
}

const HistoryRecord& itself(const HistoryRecord& record) { return record; }
const HistorySearchEntry& pointee(const HistorySearchEntry* entry) { return *entry; }

double squaredNorm(const std::vector<float>& values) {
  double sum = 0.0;
  for (float v : values) sum += double(v) * v;
  return sum;
}

// The query's norm is worked out once per query, not once per chunk, and the sums run in eight
// independent float lanes the compiler can vectorise; each lane's partial sum stays far inside float range
// and precision for embedding lengths of a few hundred.
double cosineWithQueryNorm(const std::vector<float>& chunk, const std::vector<float>& query, double queryNorm) {
  if (chunk.size() != query.size() || queryNorm == 0.0) return 0.0;
  constexpr size_t kLanes = 8;
  std::array<float, kLanes> dot{}, norm{};
  const size_t whole = chunk.size() / kLanes * kLanes;
  for (size_t i = 0; i < whole; i += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) {
      dot[l] += chunk[i + l] * query[i + l];
      norm[l] += chunk[i + l] * chunk[i + l];
    }
  }
  double dotSum = 0.0, normSum = 0.0;
  for (size_t l = 0; l < kLanes; ++l) {
    dotSum += dot[l];
    normSum += norm[l];
  }
  for (size_t i = whole; i < chunk.size(); ++i) {
    dotSum += double(chunk[i]) * query[i];
    normSum += double(chunk[i]) * chunk[i];
  }
  if (normSum == 0.0) return 0.0;
  return std::clamp(dotSum / (std::sqrt(queryNorm) * std::sqrt(normSum)), 0.0, 1.0);
}

// Runs work(begin, end) over [0, count) in slices on the global pool, the caller's thread included.
void parallelFor(size_t count, const std::function<void(size_t, size_t)>& work) {
  constexpr size_t kMinSlice = 2048;
  const size_t threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  const size_t slices = std::clamp<size_t>(count / kMinSlice, 1, threads);
  if (slices == 1) {
    work(0, count);
    return;
  }
  std::vector<std::pair<size_t, size_t>> ranges;
  for (size_t k = 0; k < slices; ++k) ranges.emplace_back(count * k / slices, count * (k + 1) / slices);
  QtConcurrent::blockingMap(ranges, [&](const std::pair<size_t, size_t>& range) { work(range.first, range.second); });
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
  return lexicalScoreOfTerms(t, q, queryTerms(q), t.contains(q));
}

bool HistorySearchEngine::matchesColor(const HistoryRecord& record, const QString& code) {
  return record.kind == HistoryRecordKind::color && matchesColor(record.colorArgbValues(), code);
}

bool HistorySearchEngine::matchesColor(const std::vector<std::uint32_t>& colors, const QString& code) {
  for (std::uint32_t argb : colors) {
    const QString h8 = QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0'));
    const QString h6 = h8.right(6);
    if (code == h6 || code == h8 || code == h6 + h8.left(2)) return true;
  }
  return false;
}

double HistorySearchEngine::cosine(const std::vector<float>& chunk, const std::vector<float>& query) {
  return cosineWithQueryNorm(chunk, query, squaredNorm(query));
}

double HistorySearchEngine::bestCosine(const std::vector<std::vector<float>>& chunks, const std::vector<float>& query) {
  double best = 0.0;
  const double queryNorm = squaredNorm(query);
  for (const auto& chunk : chunks) best = std::max(best, cosineWithQueryNorm(chunk, query, queryNorm));
  return best;
}

std::vector<double> HistorySearchEngine::semanticScores(const HistorySearchEntries& entries,
                                                        const std::vector<float>& query, std::vector<QString>* stale) {
  std::vector<double> scores(entries.size(), 0.0);
  // Colour records and records without searchable text score 0 semantically.
  std::vector<size_t> scorable;
  std::vector<std::pair<QString, std::int64_t>> keys;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].scorable) continue;
    scorable.push_back(i);
    keys.emplace_back(entries[i].id, entries[i].contentRevision);
  }
  // Kept only for records whose newest stored revision turns out to be their own.
  std::vector<double> ofRevision(keys.size(), 0.0);
  const double queryNorm = squaredNorm(query);
  std::optional<std::vector<std::optional<std::int64_t>>> revisions = database_.streamChunksOfRevision(
      keys, [&](size_t k, const std::vector<float>& chunk) { ofRevision[k] = std::max(ofRevision[k], cosineWithQueryNorm(chunk, query, queryNorm));
      });
  if (revisions) {
    for (size_t k = 0; k < keys.size(); ++k) {
      if ((*revisions)[k] == keys[k].second) scores[scorable[k]] = ofRevision[k];
    }
  }
  if (!revisions) {
    // A row the one-pass read does not take: read record by record, as the embeddings say.
    constexpr size_t kBatch = 200;  // records per statement
    revisions.emplace();
    for (size_t from = 0; from < keys.size(); from += kBatch) {
      const std::vector<std::pair<QString, std::int64_t>> batch(
          keys.begin() + std::ptrdiff_t(from), keys.begin() + std::ptrdiff_t(std::min(keys.size(), from + kBatch)));
      const std::vector<HistoryEmbedding> stored = database_.embeddingsFor(batch);
      for (size_t k = 0; k < stored.size(); ++k) {
        revisions->push_back(stored[k].revision);
        if (stored[k].revision == batch[k].second) scores[scorable[from + k]] = bestCosine(stored[k].chunks, query);
      }
    }
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    if ((*revisions)[k] != keys[k].second && stale) stale->push_back(keys[k].first);
  }
  return scores;
}

std::vector<size_t> HistorySearchEngine::rankOrder(const HistoryQuery& query, const HistorySearchEntries& entries,
                                                   const std::optional<std::vector<float>>& queryVector,
                                                   std::vector<QString>* stale) {
  const QString normalized = query.text.trimmed().toLower();
  const QStringList terms = queryTerms(normalized);
  const std::optional<QString> code = colorCode(query.text.trimmed());
  const std::int64_t now = database_.nowMillis();
  const std::vector<double> semantic = queryVector ? semanticScores(entries, *queryVector, stale)
                                                   : std::vector<double>(entries.size(), 0.0);
  struct Scored {
    bool exactColor = false;
    bool matches = false;  // by its words or colour
    double score = 0.0;
  };
  std::vector<Scored> scored(entries.size());
  parallelFor(entries.size(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const HistorySearchEntry& e = entries[i];
      // One scan of the text for the whole query serves both scores.
      const bool found = e.text.contains(normalized);
      const double lexical = lexicalScoreOfTerms(e.text, normalized, terms, found);
      const bool contains = !e.text.isEmpty() && found;
      const double age = std::clamp<double>(std::trunc((now - e.createdAt) / 86'400'000.0), 0.0, 3650.0);
      scored[i].exactColor = code && matchesColor(e.colors, *code);
      scored[i].matches = scored[i].exactColor || contains || lexical > 0.0;
      scored[i].score = 0.6 * semantic[i] + 0.25 * lexical + 0.1 * (contains ? 1.0 : 0.0) + 0.05 * (1.0 - age / 3650.0);
    }
  });
  // Without a semantic score every record would get a place by its age alone: only matches count.
  std::vector<size_t> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (queryVector || scored[i].matches) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Scored& a = scored[x];
    const Scored& b = scored[y];
    if (a.exactColor != b.exactColor) return a.exactColor;
    if (a.score != b.score) return a.score > b.score;
    if (entries[x].createdAt != entries[y].createdAt) return entries[x].createdAt > entries[y].createdAt;
    if (entries[x].id != entries[y].id) return entries[x].id > entries[y].id;
    return x < y;
  });
  return order;
}

std::vector<HistoryRecord> HistorySearchEngine::rank(const HistoryQuery& query, std::vector<HistoryRecord> records,
                                                     const std::optional<std::vector<float>>& queryVector,
                                                     std::vector<QString>* stale) {
  if (query.mode != HistorySearchMode::smart || query.text.trimmed().isEmpty()) return records;
  std::vector<HistorySearchEntry> entries(records.size());
  parallelFor(records.size(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) entries[i] = HistorySearchEntry::of(records[i]);
  });
  std::vector<HistoryRecord> ranked;
  ranked.reserve(records.size());
  for (size_t i : rankOrder(query, HistorySearchEntries(std::move(entries)), queryVector, stale))
    ranked.push_back(std::move(records[i]));
  return ranked;
}

std::vector<HistoryRecord> HistorySearchEngine::pageRanked(const std::vector<HistoryRecord>& records,
                                                           const HistoryQuery& query) {
  const size_t start = rankedStart(records, query, itself);
  const size_t end = std::min(records.size(), start + static_cast<size_t>(query.pageSize));
  return {records.begin() + static_cast<std::ptrdiff_t>(std::min(start, records.size())),
          records.begin() + static_cast<std::ptrdiff_t>(end)};
}

bool HistorySearchEngine::rankedHasNext(const std::vector<HistoryRecord>& records, const HistoryQuery& query) {
  return rankedStart(records, query, itself) + static_cast<size_t>(query.pageSize) < records.size();
}

std::pair<size_t, bool> HistorySearchEngine::pageOfEntries(const std::vector<const HistorySearchEntry*>& ranked,
                                                           const HistoryQuery& query) {
  const size_t start = std::min(ranked.size(), rankedStart(ranked, query, pointee));
  return {start, start + static_cast<size_t>(query.pageSize) < ranked.size()};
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
