#include "app/features/history/history_view_state.h"

#include <algorithm>

namespace app {

std::optional<HistoryRecordKind> kindOf(HistoryTypeFilter filter) {
  switch (filter) {
    case HistoryTypeFilter::all: return std::nullopt;
    case HistoryTypeFilter::capture: return HistoryRecordKind::capture;
    case HistoryTypeFilter::ocr: return HistoryRecordKind::ocr;
    case HistoryTypeFilter::translation: return HistoryRecordKind::translation;
    case HistoryTypeFilter::annotation: return HistoryRecordKind::annotation;
    case HistoryTypeFilter::color: return HistoryRecordKind::color;
  }
  return std::nullopt;
}

HistoryTypeFilter filterFor(const std::optional<HistoryRecordKind>& kind) {
  for (auto filter : {HistoryTypeFilter::capture, HistoryTypeFilter::ocr, HistoryTypeFilter::translation,
                      HistoryTypeFilter::annotation, HistoryTypeFilter::color}) {
    if (kind && kindOf(filter) == kind) return filter;
  }
  return HistoryTypeFilter::all;
}

namespace {
template <class T>
void take(T& field, std::optional<T>& change) {
  if (change) field = std::move(*change);
}
template <class T>
void takeOptional(std::optional<T>& field, std::optional<T>& change, bool clear) {
  if (clear) field.reset();
  else if (change) field = std::move(change);
}
}  // namespace

HistoryViewState HistoryViewState::copyWith(Changes c) const {
  HistoryViewState next = *this;
  take(next.records, c.records);
  take(next.mode, c.mode);
  take(next.range, c.range);
  take(next.typeFilter, c.typeFilter);
  take(next.searchDraft, c.searchDraft);
  take(next.submittedQuery, c.submittedQuery);
  take(next.loading, c.loading);
  take(next.loadingMore, c.loadingMore);
  take(next.editing, c.editing);
  take(next.selected, c.selected);
  takeOptional(next.error, c.error, c.clearError);
  takeOptional(next.message, c.message, c.clearMessage);
  take(next.semanticReady, c.semanticReady);
  take(next.unindexedCount, c.unindexedCount);
  take(next.indexProgress, c.indexProgress);
  take(next.total, c.total);
  takeOptional(next.nextCursorCreatedAt, c.nextCursorCreatedAt, c.clearCursor);
  takeOptional(next.nextCursorId, c.nextCursorId, c.clearCursor);
  return next;
}

bool HistoryViewState::isSelected(const QString& id) const {
  return std::find(selected.begin(), selected.end(), id) != selected.end();
}

}  // namespace app
