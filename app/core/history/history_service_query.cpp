#include "app/core/history/history_service.h"

#include <algorithm>
#include <functional>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_search_engine.h"
#include "app/core/history/history_semantic_index.h"

namespace app {

QCoro::Task<HistoryQueryResult> HistoryService::query(const HistoryQuery& queryRef) {
  HistoryQuery q = queryRef;
  co_await ensureReady();
  co_return co_await offThread(pool_, std::bind_front(&HistoryService::queryBlocking, this, q));
}

void HistoryService::resolvePaths(std::vector<HistoryRecord>& records) const {
  for (auto& record : records) {
    for (auto& asset : record.assets) asset.path = assetStore_->resolveExistingOwned(asset);
  }
}

HistoryQueryResult HistoryService::withStatus(HistoryQueryResult result) {
  result.semanticReady = semanticIndex_->status() == HistorySemanticStatus::ready;
  result.unindexedCount = searchEngine_->unindexedCount();
  result.indexProgress = searchEngine_->indexProgress();
  result.message = searchEngine_->statusMessage(result.unindexedCount);
  return result;
}

std::vector<HistoryRecord> HistoryService::loadAll(HistoryQuery q) {
  q.pageSize = 200;
  q.cursorCreatedAt.reset();
  q.cursorId.reset();
  std::vector<HistoryRecord> all;
  for (;;) {
    HistoryQueryRows rows = database_->query(q, false);
    std::move(rows.records.begin(), rows.records.end(), std::back_inserter(all));
    if (!rows.nextCursorId) break;
    q.cursorCreatedAt = rows.nextCursorCreatedAt;
    q.cursorId = rows.nextCursorId;
  }
  return all;
}

HistoryQueryResult HistoryService::querySimilarColors(const HistoryQuery& q, const HistoryColorSearch::Resolved& resolved) {
  if (q.kind && *q.kind != HistoryRecordKind::color) return {};
  HistoryQuery all = q;
  all.kind = HistoryRecordKind::color;
  struct Hit {
    HistoryRecord record;
    double distance;
  };
  std::vector<Hit> hits;
  for (auto& record : loadAll(all)) {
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
  resolvePaths(result.records);
  result.total = static_cast<std::int64_t>(ranked.size());
  if (HistorySearchEngine::rankedHasNext(ranked, q) && !result.records.empty()) {
    result.nextCursorCreatedAt = result.records.back().createdAt;
    result.nextCursorId = result.records.back().id;
  }
  return withStatus(std::move(result));
}

HistoryQueryResult HistoryService::queryBlocking(const HistoryQuery& q) {
  if (q.mode != HistorySearchMode::time) {
    if (const auto resolved = HistoryColorSearch::resolve(q.text)) return querySimilarColors(q, *resolved);
  }
  const bool smartText = q.mode == HistorySearchMode::smart && !q.text.trimmed().isEmpty();
  HistoryQueryRows rows;
  if (smartText) {
    HistoryQuery first = q;
    first.pageSize = 200;
    first.cursorCreatedAt.reset();
    first.cursorId.reset();
    // The count is that of all matching records; loadAll reads every page.
    rows = database_->query(first, false);
    if (!rows.timeUnreadable) {
      rows.records = loadAll(q);
      rows.nextCursorCreatedAt.reset();
      rows.nextCursorId.reset();
    }
  } else {
    rows = database_->query(q);
  }
  if (rows.timeUnreadable) {
    HistoryQueryResult unreadable;
    unreadable.message = QStringLiteral("无法解析时间，请输入今天、昨天、本周、本月或 YYYY-MM-DD");
    return unreadable;
  }
  resolvePaths(rows.records);
  std::vector<HistoryRecord> ranked = searchEngine_->rank(q, std::move(rows.records));
  HistoryQueryResult result;
  bool hasNext = false;
  if (smartText) {
    result.records = HistorySearchEngine::pageRanked(ranked, q);
    hasNext = HistorySearchEngine::rankedHasNext(ranked, q);
  } else {
    result.records = std::move(ranked);
    hasNext = rows.nextCursorId.has_value();
  }
  if (hasNext && !result.records.empty()) {
    result.nextCursorCreatedAt = result.records.back().createdAt;
    result.nextCursorId = result.records.back().id;
  }
  result.total = rows.count;
  return withStatus(std::move(result));
}

}  // namespace app
