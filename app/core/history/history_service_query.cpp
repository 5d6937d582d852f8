#include "app/core/history/history_service.h"

#include <algorithm>
#include <functional>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_search_engine.h"

namespace app {

QCoro::Task<HistoryQueryResult> HistoryService::query(const HistoryQuery& queryRef) {
  HistoryQuery q = queryRef;
  co_await ensureReady();
  SemanticView semantic;
  semantic.status = searchEngine_->status();
  semantic.progress = searchEngine_->indexProgress();
  // A colour name goes to the similar-colour search, which needs no embedding.
  if (q.mode == HistorySearchMode::time || !HistoryColorSearch::resolve(q.text)) {
    semantic.queryVector = co_await searchEngine_->queryVector(q);
  }
  QueryAnswer answer = co_await offThread(pool_, std::bind_front(&HistoryService::queryBlocking, this, q, semantic));
  for (const QString& id : answer.stale) searchEngine_->enqueueRecord(id);
  co_return std::move(answer.result);
}

void HistoryService::resolvePaths(std::vector<HistoryRecord>& records) const {
  for (auto& record : records) {
    for (auto& asset : record.assets) asset.path = assetStore_->resolveExistingOwned(asset);
  }
}

HistoryQueryResult HistoryService::withStatus(HistoryQueryResult result, const SemanticView& semantic) {
  result.semanticReady = semantic.status == HistorySemanticStatus::ready;
  result.unindexedCount = searchEngine_->unindexedCount();
  result.indexProgress = semantic.progress;
  result.message = HistorySearchEngine::statusMessage(semantic.status, semantic.progress, result.unindexedCount);
  return result;
}

HistoryQueryRows HistoryService::loadAll(HistoryQuery q) {
  q.pageSize = 200;
  q.cursorCreatedAt.reset();
  q.cursorId.reset();
  // The first page carries the count of every matching record; later pages skip it. Ranking never
  // reads assets: the returned page gets them afterwards.
  HistoryQueryRows all = database_->query(q, false, true, false);
  std::optional<QString> next = all.nextCursorId;
  std::optional<std::int64_t> nextTime = all.nextCursorCreatedAt;
  while (next) {
    q.cursorCreatedAt = nextTime;
    q.cursorId = next;
    HistoryQueryRows rows = database_->query(q, false, false, false);
    std::move(rows.records.begin(), rows.records.end(), std::back_inserter(all.records));
    next = rows.nextCursorId;
    nextTime = rows.nextCursorCreatedAt;
  }
  all.nextCursorCreatedAt.reset();
  all.nextCursorId.reset();
  return all;
}

HistoryQueryResult HistoryService::querySimilarColors(const HistoryQuery& q, const HistoryColorSearch::Resolved& resolved,
                                                      const SemanticView& semantic) {
  if (q.kind && *q.kind != HistoryRecordKind::color) return {};
  HistoryQuery all = q;
  all.kind = HistoryRecordKind::color;
  struct Hit {
    HistoryRecord record;
    double distance;
  };
  std::vector<Hit> hits;
  for (auto& record : loadAll(all).records) {
    const auto d = HistoryColorSearch::distance(record, resolved);
    if (d && *d <= HistoryColorSearch::kMatchThreshold) hits.push_back({std::move(record), *d});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.record.createdAt != b.record.createdAt) return a.record.createdAt > b.record.createdAt;
    return a.record.id > b.record.id;
  });
  std::vector<HistoryRecord> ranked;
  for (auto& hit : hits) ranked.push_back(std::move(hit.record));
  HistoryQueryResult result;
  result.records = HistorySearchEngine::pageRanked(ranked, q);
  database_->attachAssets(result.records);
  resolvePaths(result.records);
  result.total = static_cast<std::int64_t>(ranked.size());
  if (HistorySearchEngine::rankedHasNext(ranked, q) && !result.records.empty()) {
    result.nextCursorCreatedAt = result.records.back().createdAt;
    result.nextCursorId = result.records.back().id;
  }
  return withStatus(std::move(result), semantic);
}

std::optional<HistoryService::QueryAnswer> HistoryService::querySmartFromEntries(const HistoryQuery& q,
                                                                               const SemanticView& semantic) {
  std::optional<HistorySearchEntries> entries = database_->smartCandidates(q);
  if (!entries) return std::nullopt;
  QueryAnswer answer;
  std::vector<const HistorySearchEntry*> ranked;
  ranked.reserve(entries->size());
  for (size_t i : searchEngine_->rankOrder(q, *entries, semantic.queryVector, &answer.stale)) {
    ranked.push_back(&(*entries)[i]);
  }
  const auto [start, hasNext] = HistorySearchEngine::pageOfEntries(ranked, q);
  HistoryQueryResult result;
  for (size_t i = start; i < ranked.size() && result.records.size() < static_cast<size_t>(q.pageSize); ++i) {
    // With its assets; a record deleted since the entries were taken is left out.
    if (std::optional<HistoryRecord> record = database_->find(ranked[i]->id)) result.records.push_back(std::move(*record));
  }
  resolvePaths(result.records);
  if (hasNext && !result.records.empty()) {
    result.nextCursorCreatedAt = result.records.back().createdAt;
    result.nextCursorId = result.records.back().id;
  }
  result.total = static_cast<std::int64_t>(ranked.size());
  answer.result = withStatus(std::move(result), semantic);
  return answer;
}

HistoryService::QueryAnswer HistoryService::queryBlocking(const HistoryQuery& q, const SemanticView& semantic) {
  if (q.mode != HistorySearchMode::time) {
    if (const auto resolved = HistoryColorSearch::resolve(q.text)) return {querySimilarColors(q, *resolved, semantic), {}};
  }
  const bool smartText = q.mode == HistorySearchMode::smart && !q.text.trimmed().isEmpty();
  // Ranked from the per-record entries in memory where they can be had; else from every row read.
  if (smartText) {
    if (std::optional<QueryAnswer> fromEntries = querySmartFromEntries(q, semantic)) return std::move(*fromEntries);
  }
  HistoryQueryRows rows;
  if (smartText) {
    rows = loadAll(q);
  } else {
    rows = database_->query(q);
  }
  if (rows.timeUnreadable) {
    QueryAnswer unreadable;
    unreadable.result.message = QStringLiteral("无法解析时间，请输入今天、昨天、本周、本月或 YYYY-MM-DD");
    return unreadable;
  }
  QueryAnswer answer;
  std::vector<HistoryRecord> ranked =
      searchEngine_->rank(q, std::move(rows.records), semantic.queryVector, &answer.stale);
  HistoryQueryResult result;
  bool hasNext = false;
  if (smartText) {
    result.records = HistorySearchEngine::pageRanked(ranked, q);
    database_->attachAssets(result.records);
    hasNext = HistorySearchEngine::rankedHasNext(ranked, q);
  } else {
    result.records = std::move(ranked);
    hasNext = rows.nextCursorId.has_value();
  }
  // Paths are resolved for the page only: ranking never reads them, and each costs file-system calls.
  resolvePaths(result.records);
  if (hasNext && !result.records.empty()) {
    result.nextCursorCreatedAt = result.records.back().createdAt;
    result.nextCursorId = result.records.back().id;
  }
  result.total = smartText ? static_cast<std::int64_t>(ranked.size()) : rows.count;
  answer.result = withStatus(std::move(result), semantic);
  return answer;
}

}  // namespace app
