// Group moves: the merge candidate while a group window is dragged, its preview, and the merge of
// two groups into one window when the drag ends over the candidate; also reorder and detach.
#include <QPointer>

#include <array>

#include "app/core/tool_windows/groups/tool_window_collision.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_merge.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/detached_task.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

// Previews are sent without waiting; a window that cannot show one is only logged.
void sendDetached(QCoro::Task<void> task) { common::runDetached(std::move(task), "tool-group", QStringLiteral("merge preview")); }

struct Absorbed {
  ToolWindowGroup group;
  QString window;
};

}  // namespace

QCoro::Task<void> ToolWindowCoordinator::handleMovePhase(QString groupId, ToolWindowMovePhase phase) {
  if (phase == ToolWindowMovePhase::started) {
    move_.movingGroupId = groupId;
    move_.previewShown = false;
    updateMergeCandidate(groupId);
  } else {
    const std::optional<QString> target = move_.previewShown ? move_.candidateId : std::nullopt;
    clearMergeCandidate();
    move_.movingGroupId.reset();
    if (target) co_await merge(groupId, *target);
  }
}

void ToolWindowCoordinator::updateMergeCandidate(const QString& movingGroupId) {
  const ToolWindowGroup* moving = group(movingGroupId);
  if (!moving) return;
  std::optional<QString> bestId;
  std::optional<ToolGroupSnapResult> best;
  for (const auto& [id, other] : groups_) {
    if (id == movingGroupId || !groupWindow(id)) continue;
    const std::optional<ToolGroupSnapResult> snap = findToolGroupSnap(moving->bounds(), other.bounds());
    if (snap && (!best || snap->distance < best->distance)) {
      bestId = id;
      best = snap;
    }
  }
  const std::optional<QRectF> bounds = best ? std::optional<QRectF>(best->bounds) : std::nullopt;
  if (bestId == move_.candidateId && bounds == move_.candidateSnapBounds) return;
  clearMergeCandidate();
  move_.candidateId = bestId;
  move_.candidateSnapBounds = bounds;
  if (!bestId) return;
  move_.previewShown = true;
  sendDetached(showMergePreview(movingGroupId, *bestId, true, bounds));
}

void ToolWindowCoordinator::clearMergeCandidate() {
  if (move_.movingGroupId && move_.candidateId && move_.previewShown)
    sendDetached(showMergePreview(*move_.movingGroupId, *move_.candidateId, false));
  move_.candidateId.reset();
  move_.previewShown = false;
  move_.candidateSnapBounds.reset();
}

QCoro::Task<void> ToolWindowCoordinator::showMergePreview(QString movingGroupId, QString targetGroupId, bool visible,
                                                          std::optional<QRectF> snapBounds) {
  QPointer<ToolWindowCoordinator> self(this);
  const std::array<QString, 2> receivers = {movingGroupId, targetGroupId};
  for (const QString& id : receivers) {
    if (!self) co_return;
    const ToolWindowGroup* receiver = group(id);
    const std::optional<QString> window = groupWindow(id);
    if (!receiver || !window) continue;
    ToolWindowMergePreview preview{visible, std::nullopt};
    if (id == movingGroupId && visible) preview.snapBounds = snapBounds;
    QCoro::Task<NoReply> telling = ToolWindowCoordinatorMessages::lineTo(*this, *window, receiver->activeTab().kind)
                                       .send(kToolWindowGroupMergePreviewMessage, std::move(preview), codec_.timeId());
    co_await std::move(telling);
  }
}

QCoro::Task<void> ToolWindowCoordinator::merge(QString sourceGroupId, QString targetGroupId) {
  std::function<QCoro::Task<void>()> step = [this, sourceGroupId, targetGroupId]() -> QCoro::Task<void> {
    co_await mergeUnlocked(sourceGroupId, targetGroupId);
  };
  co_await serialised(std::move(step));
}

// Changes nothing until its commit; a present or hide that fails is rolled back.
QCoro::Task<void> ToolWindowCoordinator::mergeUnlocked(QString sourceGroupId, QString targetGroupId) {
  if (sourceGroupId == targetGroupId || !group(sourceGroupId) || !group(targetGroupId)) co_return;
  const QString keeperId = primary_.groupId && group(*primary_.groupId) ? *primary_.groupId : targetGroupId;
  const std::optional<QString> keeperWindow = groupWindow(keeperId);
  if (!keeperWindow) co_return;
  const ToolWindowGroup keeperBefore = *group(keeperId);

  std::vector<Absorbed> absorbed;
  const std::array<QString, 2> pair = {sourceGroupId, targetGroupId};
  for (const QString& id : pair) {
    if (id == keeperId) continue;
    const ToolWindowGroup* record = group(id);
    const std::optional<QString> window = groupWindow(id);
    if (!record || !window) co_return;
    absorbed.push_back({*record, *window});
  }

  QPointer<ToolWindowCoordinator> self(this);
  std::vector<ToolTabRef> moved;
  Json snapshots = Json::object();
  bool pinned = false;
  for (const Absorbed& from : absorbed) {
    pinned = pinned || from.group.pinned();
    const std::vector<ToolTabRef> contributed = tabsToMerge(keeperBefore.tabs(), moved, from.group.tabs());
    if (contributed.empty()) continue;
    std::vector<QString> ids;
    for (const ToolTabRef& tab : contributed) ids.push_back(tab.id);
    const std::map<QString, Json> states = co_await ToolWindowCoordinatorMessages::snapshot(*this, from.window, ids);
    if (!self) co_return;
    for (const QString& id : ids) {
      const auto state = states.find(id);
      if (state == states.end()) co_return;  // a tool whose state cannot travel keeps its window
      snapshots[id.toStdString()] = state->second;
    }
    moved.insert(moved.end(), contributed.begin(), contributed.end());
  }
  if (moved.empty()) co_return;

  // The source comes first among the absorbed groups when it is one of them.
  std::optional<QString> activeTabId;
  if (sourceGroupId != keeperId) activeTabId = absorbed.front().group.activeTabId();
  const ToolWindowGroup merged = buildMergedPrimaryGroup(keeperBefore, moved, pinned, activeTabId);
  QCoro::Task<ToolWindowGroupApplied> applying =
      ToolWindowCoordinatorMessages::lineTo(*this, *keeperWindow, merged.activeTab().kind)
          .send(kToolWindowGroupApplyStateMessage, ToolWindowGroupApplyState{merged, snapshots}, codec_.timeId());
  const ToolWindowGroupApplied reply = co_await std::move(applying);
  if (!self) co_return;
  if (reply.applied != true) co_return;

  const bool presented = co_await presentGroupWindow(*keeperWindow, merged.activeTab().kind);
  if (!self) co_return;
  if (!presented) {
    co_await applyGroup(keeperId);
    co_return;
  }
  for (const Absorbed& from : absorbed) {
    const bool hidden = co_await hideGroupWindow(from.window, from.group.activeTab().kind);
    if (!self) co_return;
    if (hidden) continue;
    for (const Absorbed& back : absorbed) {
      co_await presentGroupWindow(back.window, back.group.activeTab().kind);
      if (!self) co_return;
    }
    co_await applyGroup(keeperId);
    co_return;
  }
  if (!self) co_return;

  // Commit. A keeper that changed while the merge waited keeps its change and takes the moved tabs.
  const ToolWindowGroup* keeperNow = group(keeperId);
  const ToolWindowGroup committed =
      !keeperNow || *keeperNow == keeperBefore
          ? merged
          : buildMergedPrimaryGroup(*keeperNow, tabsToMerge(keeperNow->tabs(), {}, moved),
                                    pinned || keeperNow->pinned(), activeTabId);
  storeGroup(committed);
  rememberPrimary(committed);
  for (const Absorbed& from : absorbed) {
    for (const ToolTabRef& tab : from.group.tabs()) {
      groupIdByKind_[tab.kind] = keeperId;
      windowsByKind_[tab.kind] = *keeperWindow;
    }
    std::erase_if(groups_, [&](const auto& entry) { return entry.first == from.group.id(); });
    std::erase_if(groupWindows_, [&](const auto& entry) { return entry.first == from.group.id(); });
  }
  co_await saveGroups();
  if (!self) co_return;
  if (!(committed == merged)) co_await applyGroup(keeperId);

  for (const Absorbed& from : absorbed) {
    if (!self) co_return;
    const DesktopWindowKind kind = from.group.activeTab().kind;
    const bool destroyed = co_await destroyGroupWindow(from.window, kind);
    if (self && !destroyed) scheduleDestroyRetry(from.group.id(), from.window, kind);
  }
}

QCoro::Task<void> ToolWindowCoordinator::detach(QString groupId, QString tabId) {
  std::function<QCoro::Task<void>()> step = [this, groupId, tabId]() -> QCoro::Task<void> { co_await activate(groupId, tabId); };
  co_await serialised(std::move(step));
}

QCoro::Task<void> ToolWindowCoordinator::reorderTabs(QString groupId, std::vector<QString> tabIds) {
  const ToolWindowGroup* current = group(groupId);
  if (!current) co_return;
  const ToolWindowGroup next = current->reorderTabs(tabIds);
  if (next == *current) co_return;
  storeGroup(next);
  if (isPrimaryGroup(groupId)) rememberPrimary(next);
  co_await applyGroup(groupId);
  co_await saveGroups();
}

}  // namespace app
