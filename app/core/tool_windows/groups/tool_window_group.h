#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

// One tab of a group.
struct ToolTabRef {
  QString id;
  DesktopWindowKind kind = DesktopWindowKind::ocr;
  QString instanceId = QStringLiteral("default");
  bool pinned = false;

  // The system's tab of a kind: "<kind>:default", instance "default".
  static ToolTabRef primary(DesktopWindowKind kind, bool pinned = false);
  static QString primaryId(DesktopWindowKind kind);
  ToolTabRef copyWith(bool newPinned) const;

  bool operator==(const ToolTabRef&) const = default;
};

// One tool-group window. Immutable by convention: every change goes through copyWith or appendTab.
class ToolWindowGroup {
 public:
  struct Changes {
    std::optional<std::vector<ToolTabRef>> tabs;
    std::optional<QString> activeTabId;
    std::optional<QRectF> bounds;
    std::optional<QString> displayId;
    std::optional<QRectF> expandedBounds;  // can be replaced, never cleared
    std::optional<bool> pinned;
    std::optional<bool> residentMode;
    std::optional<std::int64_t> revision;
  };

  // A group of that one tab, active, revision 0, not resident.
  static ToolWindowGroup single(QString id, ToolTabRef tab, QRectF bounds, QString displayId, bool pinned);

  const QString& id() const { return id_; }
  const std::vector<ToolTabRef>& tabs() const { return tabs_; }
  const QString& activeTabId() const { return activeTabId_; }
  const QRectF& bounds() const { return bounds_; }
  bool pinned() const { return pinned_; }
  const QString& displayId() const { return displayId_; }
  std::int64_t revision() const { return revision_; }
  const std::optional<QRectF>& expandedBounds() const { return expandedBounds_; }
  bool residentMode() const { return residentMode_; }

  // The active tab, else the first.
  const ToolTabRef& activeTab() const;
  const ToolTabRef* tab(const QString& tabId) const;
  bool containsKind(DesktopWindowKind kind) const;

  // The active tab stays when the new tabs hold it, else the first tab becomes active.
  ToolWindowGroup copyWith(Changes changes) const;
  // The tab added last and made active; revision + 1.
  ToolWindowGroup appendTab(const ToolTabRef& tab) const;
  // The tabs in the order of `tabIds` (every id once), pinned tabs kept first; revision + 1.
  // The same record for a list that misses, adds or repeats an id, or that changes nothing.
  ToolWindowGroup reorderTabs(const std::vector<QString>& tabIds) const;

  bool operator==(const ToolWindowGroup&) const = default;

 private:
  ToolWindowGroup() = default;

  QString id_;
  std::vector<ToolTabRef> tabs_;
  QString activeTabId_;
  QRectF bounds_;
  bool pinned_ = false;
  QString displayId_;
  std::int64_t revision_ = 0;
  std::optional<QRectF> expandedBounds_;
  bool residentMode_ = false;
};

}  // namespace app
