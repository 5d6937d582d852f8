#include "app/core/tool_windows/groups/tool_window_group.h"

#include <algorithm>

#include "common/json_fields.h"

#include "common/field_changes.h"

namespace app {
namespace {

using common::Json;

}  // namespace

Json groupRectToJson(const QRectF& rect) {
  return {{"left", rect.left()}, {"top", rect.top()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<QRectF> groupRectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto left = common::finiteNumberOf(value, "left");
  const auto top = common::finiteNumberOf(value, "top");
  const auto width = common::finiteNumberOf(value, "width");
  const auto height = common::finiteNumberOf(value, "height");
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return QRectF(*left, *top, *width, *height);
}

ToolTabRef ToolTabRef::primary(DesktopWindowKind kind, bool pinned) {
  return {primaryId(kind), kind, QStringLiteral("default"), pinned};
}

QString ToolTabRef::primaryId(DesktopWindowKind kind) { return desktopWindowKindName(kind) + QStringLiteral(":default"); }

ToolTabRef ToolTabRef::copyWith(bool newPinned) const {
  ToolTabRef copy = *this;
  copy.pinned = newPinned;
  return copy;
}

Json ToolTabRef::toJson() const {
  return {{"id", id.toStdString()},
          {"kind", desktopWindowKindName(kind).toStdString()},
          {"instanceId", instanceId.toStdString()},
          {"pinned", pinned}};
}

std::optional<ToolTabRef> ToolTabRef::fromJson(const Json& value) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "kind")) return std::nullopt;
  const QString id = *common::textOf(value, "id");
  const auto kind = desktopWindowKindFromName(*common::textOf(value, "kind"));
  if (id.isEmpty() || !kind) return std::nullopt;
  ToolTabRef tab{id, *kind, QStringLiteral("default"), common::isTrue(value, "pinned")};
  if (const auto instanceId = common::nonEmptyText(value, "instanceId")) tab.instanceId = *instanceId;
  return tab;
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

Json ToolWindowGroup::toJson() const {
  Json tabs = Json::array();
  for (const ToolTabRef& t : tabs_) tabs.push_back(t.toJson());
  Json json = {{"id", id_.toStdString()},
               {"tabs", std::move(tabs)},
               {"activeTabId", activeTabId_.toStdString()},
               {"bounds", groupRectToJson(bounds_)},
               {"pinned", pinned_},
               {"displayId", displayId_.toStdString()},
               {"revision", revision_}};
  if (expandedBounds_) json["expandedBounds"] = groupRectToJson(*expandedBounds_);
  json["residentMode"] = residentMode_;
  return json;
}

std::optional<ToolWindowGroup> ToolWindowGroup::fromJson(const Json& value) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "activeTabId")) return std::nullopt;
  const auto tabs = value.find("tabs");
  const auto bounds = value.find("bounds");
  const auto pinned = value.find("pinned");
  if (tabs == value.end() || !tabs->is_array() || bounds == value.end() || pinned == value.end() || !pinned->is_boolean())
    return std::nullopt;
  ToolWindowGroup group;
  group.id_ = *common::textOf(value, "id");
  if (group.id_.isEmpty()) return std::nullopt;
  for (const Json& entry : *tabs) {
    if (auto tab = ToolTabRef::fromJson(entry)) group.tabs_.push_back(std::move(*tab));
  }
  if (group.tabs_.empty()) return std::nullopt;
  const auto frame = groupRectFromJson(*bounds);
  if (!frame) return std::nullopt;
  group.bounds_ = *frame;
  group.expandedBounds_ = groupRectFromJson(value.value("expandedBounds", Json()));
  const QString active = *common::textOf(value, "activeTabId");
  group.activeTabId_ = group.tab(active) ? active : group.tabs_.front().id;
  group.pinned_ = pinned->get<bool>();
  group.displayId_ = common::textOf(value, "displayId").value_or(QString());
  const auto revision = value.find("revision");
  group.revision_ = revision != value.end() && revision->is_number_integer() ? revision->get<std::int64_t>() : 0;
  group.residentMode_ = common::isTrue(value, "residentMode");
  return group;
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
