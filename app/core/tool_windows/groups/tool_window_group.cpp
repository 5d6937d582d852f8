#include "app/core/tool_windows/groups/tool_window_group.h"

#include <algorithm>

#include "common/field_changes.h"

namespace app {

ToolTabRef ToolTabRef::primary(DesktopWindowKind kind, bool pinned) {
  return {primaryId(kind), kind, QStringLiteral("default"), pinned};
}

QString ToolTabRef::primaryId(DesktopWindowKind kind) { return desktopWindowKindName(kind) + QStringLiteral(":default"); }

ToolTabRef ToolTabRef::copyWith(bool newPinned) const {
  ToolTabRef copy = *this;
  copy.pinned = newPinned;
  return copy;
}

ToolWindowGroup ToolWindowGroup::single(QString id, ToolTabRef tab, QRectF bounds, QString displayId, bool pinned) {
  ToolWindowGroup group;
  group.id_ = std::move(id);
  group.activeTabId_ = tab.id;
  group.tabs_ = {std::move(tab)};
  group.bounds_ = bounds;
  group.displayId_ = std::move(displayId);
  group.pinned_ = pinned;
  return group;
}

const ToolTabRef& ToolWindowGroup::activeTab() const {
  const ToolTabRef* active = tab(activeTabId_);
  return active ? *active : tabs_.front();
}

const ToolTabRef* ToolWindowGroup::tab(const QString& tabId) const {
  for (const ToolTabRef& t : tabs_) {
    if (t.id == tabId) return &t;
  }
  return nullptr;
}

bool ToolWindowGroup::containsKind(DesktopWindowKind kind) const {
  for (const ToolTabRef& t : tabs_) {
    if (t.kind == kind) return true;
  }
  return false;
}

ToolWindowGroup ToolWindowGroup::copyWith(Changes changes) const {
  using common::applyChange;
  ToolWindowGroup next = *this;
  applyChange(next.tabs_, std::move(changes.tabs));
  const QString wanted = changes.activeTabId.value_or(activeTabId_);
  next.activeTabId_ = next.tab(wanted) || next.tabs_.empty() ? wanted : next.tabs_.front().id;
  applyChange(next.bounds_, changes.bounds);
  applyChange(next.displayId_, changes.displayId);
  applyChange(next.expandedBounds_, changes.expandedBounds);
  applyChange(next.pinned_, changes.pinned);
  applyChange(next.residentMode_, changes.residentMode);
  applyChange(next.revision_, changes.revision);
  return next;
}

ToolWindowGroup ToolWindowGroup::appendTab(const ToolTabRef& tab) const {
  std::vector<ToolTabRef> tabs = tabs_;
  tabs.push_back(tab);
  return copyWith({.tabs = std::move(tabs), .activeTabId = tab.id, .revision = revision_ + 1});
}

ToolWindowGroup ToolWindowGroup::reorderTabs(const std::vector<QString>& tabIds) const {
  if (tabIds.size() != tabs_.size()) return *this;
  std::vector<ToolTabRef> pinnedTabs;
  std::vector<ToolTabRef> others;
  for (const QString& id : tabIds) {
    const ToolTabRef* found = tab(id);
    const auto seen = [&](const ToolTabRef& t) { return t.id == id; };
    if (!found || std::any_of(pinnedTabs.begin(), pinnedTabs.end(), seen) || std::any_of(others.begin(), others.end(), seen))
      return *this;
    (found->pinned ? pinnedTabs : others).push_back(*found);
  }
  pinnedTabs.insert(pinnedTabs.end(), others.begin(), others.end());
  if (pinnedTabs == tabs_) return *this;
  return copyWith({.tabs = std::move(pinnedTabs), .revision = revision_ + 1});
}

}  // namespace app
