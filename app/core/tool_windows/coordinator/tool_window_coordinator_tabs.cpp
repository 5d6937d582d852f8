// The coordinator's side of tabs: activation, closing with the tool's state kept, pins, bounds.
#include <QPointer>

#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_calls.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_message_names.h"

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
  std::map<QString, Json> states = co_await snapshot(*window, std::move(tabIds));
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

QCoro::Task<std::map<QString, Json>> ToolWindowCoordinator::snapshot(QString window, std::vector<QString> tabIds) {
  const QString first = tabIds.empty() ? QString() : tabIds.front();
  const auto kind = desktopWindowKindFromName(first.section(QLatin1Char(':'), 0, 0));
  if (!kind) throw StateError(QStringLiteral("No tool kind in the tab id: ") + first);
  Json ids = Json::array();
  for (const QString& id : tabIds) ids.push_back(id.toStdString());
  Json payload = {{"tabIds", std::move(ids)}};
  const Json reply = co_await send(window, codec_.message(*kind, kToolWindowGroupSnapshotRequested, std::move(payload)));
  std::map<QString, Json> states;
  if (!reply.is_object() || !reply.contains("snapshots") || !reply["snapshots"].is_object()) co_return states;
  for (const auto& [id, state] : reply["snapshots"].items()) {
    states.emplace(QString::fromStdString(id), state.is_object() ? state : Json::object());
  }
  co_return states;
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

QCoro::Task<void> ToolWindowCoordinator::updateBounds(Json payload) {
  const auto groupId = payload.find("groupId");
  if (groupId == payload.end() || !groupId->is_string()) co_return;
  const std::optional<QRectF> bounds = groupRectFromJson(payload.value("bounds", Json()));
  // A frame without a finite, positive size would make the stored group unreadable at the next start.
  if (!bounds) throw ChannelError(QStringLiteral("INVALID_TOOL_WINDOW_BOUNDS"), QStringLiteral("bounds need finite numbers and a positive size"));
  const ToolWindowGroup* current = group(QString::fromStdString(groupId->get<std::string>()));
  if (!current) co_return;
  ToolWindowGroup::Changes changes{.bounds = bounds, .residentMode = false};
  changes.expandedBounds = groupRectFromJson(payload.value("expandedBounds", Json()));
  if (const auto display = payload.find("displayId"); display != payload.end() && display->is_string())
    changes.displayId = QString::fromStdString(display->get<std::string>());
  const ToolWindowGroup next = current->copyWith(std::move(changes));
  storeGroup(next);
  if (isPrimaryGroup(next.id())) rememberPrimary(next);
  QPointer<ToolWindowCoordinator> self(this);
  co_await saveGroups();
  if (self && move_.movingGroupId == next.id()) updateMergeCandidate(next.id());
}

}  // namespace app
