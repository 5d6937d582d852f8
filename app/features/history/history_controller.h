#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "app/features/history/history_ipc_gateway.h"
#include "app/features/history/history_view_state.h"

namespace app {

// The history window's one state holder: builds the paged queries, merges the pages, drops replies
// that a newer first-page request overtook, and owns the multi-select mode. `changed` follows every
// new snapshot. A reply that arrives after the controller is gone is dropped.
class HistoryController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 60;

  explicit HistoryController(std::shared_ptr<HistoryIpcGateway> gateway, QObject* parent = nullptr);

  const HistoryViewState& state() const { return state_; }

  void setDraft(const QString& text);
  void setMode(HistorySearchMode mode);
  void setRange(HistoryDateRange range);
  void setTypeFilter(HistoryTypeFilter filter);

  QCoro::Task<void> submit();
  // A query another window asked for, shown here; fails with the query's failure or when overtaken.
  QCoro::Task<HistoryQueryResult> search(HistoryQuery query);
  QCoro::Task<void> loadMore();

  void toggleEditing();
  void cancelEditing();
  void toggleSelected(const QString& recordId);
  void selectAll();
  void clearSelection();

  QCoro::Task<void> deleteSelected();
  QCoro::Task<void> clearAll();
  QCoro::Task<void> cancelSemanticIndex();
  QCoro::Task<void> retrySemanticIndex();
  QCoro::Task<void> rebuildSemanticIndex();

 signals:
  void changed();

 private:
  HistoryQuery buildQuery(const QString& text, bool withCursor) const;
  // None when a newer first-page request overtook this one, or when it failed without propagating.
  QCoro::Task<std::optional<HistoryQueryResult>> firstPage(HistoryQuery query, bool propagate);
  void apply(HistoryViewState::Changes changes);
  QCoro::Task<void> thenReload(QCoro::Task<void> call, bool recordsRemoved);

  std::shared_ptr<HistoryIpcGateway> gateway_;
  HistoryViewState state_;
  std::int64_t serial_ = 0;
};

}  // namespace app
