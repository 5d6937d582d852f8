#include "app/features/history/history_view_state.h"

#include <algorithm>

#include "common/field_changes.h"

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

HistoryViewState HistoryViewState::copyWith(Changes c) const {
  using common::applyChange;
  HistoryViewState next = *this;
  applyChange(next.records, std::move(c.records));
  applyChange(next.mode, std::move(c.mode));
  applyChange(next.range, std::move(c.range));
  applyChange(next.typeFilter, std::move(c.typeFilter));
  applyChange(next.searchDraft, std::move(c.searchDraft));
  applyChange(next.submittedQuery, std::move(c.submittedQuery));
  applyChange(next.loading, std::move(c.loading));
  applyChange(next.loadingMore, std::move(c.loadingMore));
  applyChange(next.editing, std::move(c.editing));
  applyChange(next.selected, std::move(c.selected));
  applyChange(next.error, std::move(c.error), c.clearError);
  applyChange(next.message, std::move(c.message), c.clearMessage);
  applyChange(next.semanticReady, std::move(c.semanticReady));
  applyChange(next.unindexedCount, std::move(c.unindexedCount));
  applyChange(next.indexProgress, std::move(c.indexProgress));
  applyChange(next.total, std::move(c.total));
  applyChange(next.nextCursorCreatedAt, std::move(c.nextCursorCreatedAt), c.clearCursor);
  applyChange(next.nextCursorId, std::move(c.nextCursorId), c.clearCursor);
  return next;
}

bool HistoryViewState::isSelected(const QString& id) const {
  return std::find(selected.begin(), selected.end(), id) != selected.end();
}

}  // namespace app
