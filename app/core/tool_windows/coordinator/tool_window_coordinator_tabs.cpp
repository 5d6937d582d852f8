// The coordinator's side of tabs: activation, closing with the tool's state kept, pins, bounds.
#include <QPointer>

#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace app {

using common::Json;

QCoro::Task<void> ToolWindowCoordinator::activate(QString groupId, QString tabId) {
  const ToolWindowGroup* current = group(groupId);
  if (!current || !current->tab(tabId)) co_return;
  storeGroup(current->copyWith({.activeTabId = tabId, .revision = current->revision() + 1}));
  co_await applyGroup(groupId);
  co_await saveGroups();
}

QCoro::Task<void> ToolWindowCoordinator::closeTab(QString groupId, QString tabId) {
  const ToolWindowGroup* found = group(groupId);
  const auto window = groupWindow(groupId);
  if (!found || !window) co_return;
  const ToolTabRef* tab = found->tab(tabId);
  if (!tab || tab->pinned) co_return;
  const ToolTabRef closed = *tab;

  std::vector<QString> tabIds = {tabId};
  std::map<QString, Json> states = co_await ToolWindowCoordinatorMessages::snapshot(*this, *window, std::move(tabIds));
  const auto state = states.find(tabId);
  if (state == states.end()) {
    // Without the tool's state the tab stays: hiding loses nothing.
    (void)d_.windows->hide(*window);
    co_return;
  }
  retainedModuleStates_[closed.kind] = std::move(state->second);
  groupIdByKind_.erase(closed.kind);
  windowsByKind_.erase(closed.kind);

  const ToolWindowGroup* current = group(groupId);
  if (!current) co_return;
  std::vector<ToolTabRef> remaining;
  for (const ToolTabRef& t : current->tabs()) {
    if (t.id != tabId) remaining.push_back(t);
  }
  if (!remaining.empty()) {
    const ToolWindowGroup next = current->copyWith({.tabs = std::move(remaining), .revision = current->revision() + 1});
    storeGroup(next);
    if (isPrimaryGroup(groupId)) rememberPrimary(next);
    co_await applyGroup(groupId);
  } else {
    if (isPrimaryGroup(groupId)) {
      // The primary window stays, hidden, for the next tool; its frame lives on in the primary fields.
      rememberPrimary(current->copyWith({.revision = current->revision() + 1}));
      (void)d_.windows->hide(*window);
    } else {
      std::erase_if(groupWindows_, [&](const auto& entry) { return entry.first == groupId; });
      if (!co_await destroyGroupWindow(*window, closed.kind)) scheduleDestroyRetry(groupId, *window, closed.kind);
    }
    std::erase_if(groups_, [&](const auto& entry) { return entry.first == groupId; });
  }
  co_await saveGroups();
}

QCoro::Task<void> ToolWindowCoordinator::setTabPinned(QString groupId, QString tabId, bool pinned) {
  const ToolWindowGroup* current = group(groupId);
  if (!current || !current->tab(tabId)) co_return;
  std::vector<ToolTabRef> tabs = current->tabs();
  DesktopWindowKind kind = DesktopWindowKind::ocr;
  for (ToolTabRef& tab : tabs) {
    if (tab.id != tabId) continue;
    tab.pinned = pinned;
    kind = tab.kind;
  }
  const ToolWindowGroup next = current->copyWith({.tabs = std::move(tabs), .revision = current->revision() + 1});
  storeGroup(next);
  std::erase(pinnedToolKinds_, kind);
  if (pinned) pinnedToolKinds_.push_back(kind);
  if (isPrimaryGroup(groupId)) rememberPrimary(next);
  co_await saveGroups();
}

void ToolWindowCoordinator::setPinned(bool pinned) {
  standalonePinned_[DesktopWindowKind::colorPalette] = pinned;
  if (const auto groupId = groupIdByKind_.find(DesktopWindowKind::colorPalette); groupId != groupIdByKind_.end()) {
    const ToolWindowGroup* current = group(groupId->second);
    if (current && current->pinned() != pinned) {
      const ToolWindowGroup next = current->copyWith({.pinned = pinned, .revision = current->revision() + 1});
      storeGroup(next);
      if (isPrimaryGroup(next.id())) rememberPrimary(next);
      saveGroupsDetached();
    }
  }
  setLegacyPinned(DesktopWindowKind::colorPalette, pinned);
}

void ToolWindowCoordinator::setLegacyPinned(DesktopWindowKind kind, bool pinned) {
  standalonePinned_[kind] = pinned;
  if (pinned) {
    pinnedStandaloneKinds_.insert(kind);
  } else {
    pinnedStandaloneKinds_.erase(kind);
  }
}

QCoro::Task<void> ToolWindowCoordinator::updateBounds(ToolWindowBoundsChange change) {
  const ToolWindowGroup* current = group(change.groupId);
  if (!current) co_return;
  ToolWindowGroup::Changes changes{.bounds = change.bounds, .residentMode = false};
  changes.expandedBounds = change.expandedBounds;
  changes.displayId = std::move(change.displayId);
  const ToolWindowGroup next = current->copyWith(std::move(changes));
  storeGroup(next);
  if (isPrimaryGroup(next.id())) rememberPrimary(next);
  QPointer<ToolWindowCoordinator> self(this);
  co_await saveGroups();
  if (self && move_.movingGroupId == next.id()) updateMergeCandidate(next.id());
}

}  // namespace app
