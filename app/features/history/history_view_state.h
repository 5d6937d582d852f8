#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_enums.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"

namespace app {

// The history window's kind filter; every value but `all` stands for the record kind of its name.
enum class HistoryTypeFilter { all, capture, ocr, translation, annotation, color };

std::optional<HistoryRecordKind> kindOf(HistoryTypeFilter filter);
// The first filter, in declaration order, that stands for the kind (`all` for none).
HistoryTypeFilter filterFor(const std::optional<HistoryRecordKind>& kind);

// One immutable snapshot of the history window; changes build a new one through copyWith.
struct HistoryViewState {
  std::vector<HistoryRecord> records;
  HistorySearchMode mode = HistorySearchMode::smart;
  HistoryDateRange range = HistoryDateRange::all;
  HistoryTypeFilter typeFilter = HistoryTypeFilter::all;
  QString searchDraft;
  QString submittedQuery;
  bool loading = false;
  bool loadingMore = false;
  bool editing = false;
  std::vector<QString> selected;  // insertion order, no repeats
  std::optional<QString> error;
  std::optional<QString> message;
  bool semanticReady = false;
  std::int64_t unindexedCount = 0;
  HistoryIndexProgress indexProgress;
  std::int64_t total = 0;
  std::optional<std::int64_t> nextCursorCreatedAt;
  std::optional<QString> nextCursorId;

  // Absent fields are kept; each clear flag wins over a value given for its fields.
  struct Changes {
    std::optional<std::vector<HistoryRecord>> records;
    std::optional<HistorySearchMode> mode;
    std::optional<HistoryDateRange> range;
    std::optional<HistoryTypeFilter> typeFilter;
    std::optional<QString> searchDraft;
    std::optional<QString> submittedQuery;
    std::optional<bool> loading;
    std::optional<bool> loadingMore;
    std::optional<bool> editing;
    std::optional<std::vector<QString>> selected;
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<bool> semanticReady;
    std::optional<std::int64_t> unindexedCount;
    std::optional<HistoryIndexProgress> indexProgress;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> nextCursorCreatedAt;
    std::optional<QString> nextCursorId;
    bool clearCursor = false;
    bool clearError = false;
    bool clearMessage = false;
  };
  HistoryViewState copyWith(Changes changes) const;

  bool isSelected(const QString& id) const;
  bool hasNextPage() const { return nextCursorCreatedAt && nextCursorId; }
};

}  // namespace app
