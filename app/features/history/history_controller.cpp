#include "app/features/history/history_controller.h"

#include <algorithm>
#include <set>

#include <QPointer>

#include "app/core/history/history_errors.h"
#include "common/exception_text.h"

namespace app {

namespace {

// The result's fields every applied page carries; the cursor is cleared when either part is missing.
HistoryViewState::Changes pageChanges(const HistoryQueryResult& result) {
  HistoryViewState::Changes c;
  c.total = result.total;
  c.loading = false;
  c.loadingMore = false;
  c.semanticReady = result.semanticReady;
  c.unindexedCount = result.unindexedCount;
  c.indexProgress = result.indexProgress;
  c.clearError = true;
  if (result.nextCursorCreatedAt && result.nextCursorId) {
    c.nextCursorCreatedAt = result.nextCursorCreatedAt;
    c.nextCursorId = result.nextCursorId;
  } else {
    c.clearCursor = true;
  }
  return c;
}

}  // namespace

HistoryController::HistoryController(std::shared_ptr<HistoryIpcGateway> gateway, QObject* parent)
    : QObject(parent), gateway_(std::move(gateway)) {}

void HistoryController::apply(HistoryViewState::Changes changes) {
  state_ = state_.copyWith(std::move(changes));
  emit changed();
}

void HistoryController::setDraft(const QString& text) { apply({.searchDraft = text}); }
void HistoryController::setMode(HistorySearchMode mode) { apply({.mode = mode}); }
void HistoryController::setRange(HistoryDateRange range) { apply({.range = range}); }
void HistoryController::setTypeFilter(HistoryTypeFilter filter) { apply({.typeFilter = filter}); }

HistoryQuery HistoryController::buildQuery(const QString& text, bool withCursor) const {
  HistoryQuery query;
  query.mode = state_.mode;
  query.range = state_.range;
  query.kind = kindOf(state_.typeFilter);
  query.text = text;
  query.pageSize = kPageSize;
  if (withCursor) {
    query.cursorCreatedAt = state_.nextCursorCreatedAt;
    query.cursorId = state_.nextCursorId;
  }
  return query;
}

QCoro::Task<std::optional<HistoryQueryResult>> HistoryController::firstPage(HistoryQuery query, bool propagate) {
  const QPointer<HistoryController> self(this);
  const std::int64_t serial = ++serial_;
  apply({.submittedQuery = query.text, .loading = true, .loadingMore = false, .clearCursor = true,
         .clearError = true, .clearMessage = true});
  std::optional<HistoryQueryResult> result;
  std::exception_ptr failure;
  try {
    result = co_await gateway_->query(query);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || serial != serial_) co_return std::nullopt;
  if (failure) {
    apply({.loading = false, .error = common::exceptionText(failure)});
    if (propagate) std::rethrow_exception(failure);
    co_return std::nullopt;
  }
  std::set<QString> returned;
  for (const auto& record : result->records) returned.insert(record.id);
  std::vector<QString> selection;
  for (const auto& id : state_.selected) {
    if (returned.count(id)) selection.push_back(id);
  }
  HistoryViewState::Changes c = pageChanges(*result);
  c.records = result->records;
  c.selected = std::move(selection);
  c.message = result->message;
  apply(std::move(c));
  co_return result;
}

QCoro::Task<void> HistoryController::submit() {
  co_await firstPage(buildQuery(state_.searchDraft, false), false);
}

QCoro::Task<HistoryQueryResult> HistoryController::search(HistoryQuery query) {
  state_ = state_.copyWith({.mode = query.mode, .range = query.range, .typeFilter = filterFor(query.kind),
                            .searchDraft = query.text, .editing = false, .selected = std::vector<QString>{}});
  const std::optional<HistoryQueryResult> result = co_await firstPage(query, true);
  if (!result) throw HistoryStateError(QStringLiteral("历史搜索已被后续操作替换"));
  co_return *result;
}

QCoro::Task<void> HistoryController::loadMore() {
  if (state_.loading || state_.loadingMore || !state_.hasNextPage()) co_return;
  const QPointer<HistoryController> self(this);
  const std::int64_t serial = serial_;
  const HistoryQuery query = buildQuery(state_.submittedQuery, true);
  apply({.loadingMore = true, .clearError = true});
  std::optional<HistoryQueryResult> result;
  std::exception_ptr failure;
  try {
    result = co_await gateway_->query(query);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || serial != serial_) co_return;
  if (failure) {
    apply({.loadingMore = false, .error = common::exceptionText(failure)});
    co_return;
  }
  std::vector<HistoryRecord> merged = state_.records;
  std::set<QString> seen;
  for (const auto& record : merged) seen.insert(record.id);
  for (const auto& record : result->records) {
    if (seen.insert(record.id).second) merged.push_back(record);
  }
  HistoryViewState::Changes c = pageChanges(*result);
  c.records = std::move(merged);
  if (result->message) c.message = result->message;
  apply(std::move(c));
}

void HistoryController::toggleEditing() {
  if (state_.editing) apply({.editing = false, .selected = std::vector<QString>{}});
  else apply({.editing = true});
}

void HistoryController::cancelEditing() { apply({.editing = false, .selected = std::vector<QString>{}}); }

void HistoryController::toggleSelected(const QString& recordId) {
  std::vector<QString> selection = state_.selected;
  const auto found = std::find(selection.begin(), selection.end(), recordId);
  if (found == selection.end()) selection.push_back(recordId);
  else selection.erase(found);
  apply({.selected = std::move(selection)});
}

void HistoryController::selectAll() {
  std::vector<QString> selection;
  for (const auto& record : state_.records) {
    if (std::find(selection.begin(), selection.end(), record.id) == selection.end()) selection.push_back(record.id);
  }
  apply({.selected = std::move(selection)});
}

void HistoryController::clearSelection() { apply({.selected = std::vector<QString>{}}); }

QCoro::Task<void> HistoryController::deleteSelected() {
  if (state_.selected.empty()) co_return;
  const QStringList ids(state_.selected.begin(), state_.selected.end());
  co_await thenReload(gateway_->deleteRecords(ids), true);
}

QCoro::Task<void> HistoryController::clearAll() { return thenReload(gateway_->clearAll(), true); }

QCoro::Task<void> HistoryController::cancelSemanticIndex() { return thenReload(gateway_->cancelSemanticIndex(), false); }

QCoro::Task<void> HistoryController::retrySemanticIndex() { return thenReload(gateway_->retrySemanticIndex(), false); }

QCoro::Task<void> HistoryController::rebuildSemanticIndex() { return thenReload(gateway_->rebuildSemanticIndex(), false); }

// After a call on the history: the page is asked for again, unless this window went meanwhile;
// after records went away, none of them stays selected.
QCoro::Task<void> HistoryController::thenReload(QCoro::Task<void> call, bool recordsRemoved) {
  const QPointer<HistoryController> self(this);
  co_await std::move(call);
  if (!self) co_return;
  if (recordsRemoved) state_ = state_.copyWith({.selected = std::vector<QString>{}});
  co_await submit();
}

}  // namespace app
