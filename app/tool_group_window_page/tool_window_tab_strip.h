#pragma once

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/tool_windows/groups/tool_window_group.h"

namespace app {

// The callbacks of a group header that concern its tabs.
struct ToolWindowTabCallbacks {
  std::function<void(const QString& tabId)> onActivateTab;
  std::function<void(const std::vector<QString>& tabIds)> onReorderTabs;
  std::function<void(const QString& tabId)> onCloseTab;
  std::function<void(const QString& tabId)> onTabDragStart;
  std::function<void(QPointF windowPosition)> onTabDragUpdate;
  std::function<void(QPointF windowPosition)> onTabDragEnd;
};

// The tabs of a group in one row: pinned tabs first (shown locked), a separator where the pinned
// state changes. Tabs that do not fit shrink and elide their titles, then the row scrolls.
// Hovering an unpinned tab shows its close bubble at the tab's right end; a tab dragged and
// released over the strip moves within its own block.
class ToolWindowTabStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabHeight = 30;
  static constexpr int kTabTop = 4;

  ToolWindowTabStrip(ToolWindowGroup group, ToolWindowTabCallbacks callbacks, QWidget* parent = nullptr);

  // The width that shows every tab without scrolling.
  static double naturalWidthFor(const ToolWindowGroup& group);
  // Pinned tabs in their order, then the others in theirs.
  static std::vector<ToolTabRef> orderedTabs(const ToolWindowGroup& group);
  static QString titleOf(const ToolTabRef& tab);

  void setGroup(ToolWindowGroup group);
  const ToolWindowGroup& group() const { return group_; }
  const std::optional<QString>& hoveredTabId() const { return hoveredTabId_; }
  const std::optional<QPointF>& closeBubbleOffset() const { return closeBubbleOffset_; }
  QWidget* tabWidget(const QString& tabId) const { return tabKeys_.value(tabId); }

  // The full new order for a drag of `draggedId` released at `windowPosition`, or none.
  std::optional<std::vector<QString>> reorderedIds(const QString& draggedId, QPointF windowPosition) const;

  // Called by the tabs.
  void setHoveredTab(const QString& tabId);
  // The pointer left the tab or its close bubble: the hover goes unless it is on one of them now.
  void tabLeft(const QString& tabId);
  void tabDragStarted(const QString& tabId);
  void tabDragMoved(QPointF windowPosition);
  void finishDrag(const QString& tabId);
  void tabTapped(const QString& tabId);

 protected:
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void rebuild();
  void layoutTabs();
  void updateHover();
  void placeRow();
  // The tab in view: the hovered one that can be closed, else the active one.
  void revealTab(const QString& tabId);
  void measureCloseBubble(const QString& tabId);
  void clearHover();

  ToolWindowGroup group_;
  ToolWindowTabCallbacks callbacks_;
  QWidget* row_;
  QWidget* bubble_ = nullptr;
  QHash<QString, QPointer<QWidget>> tabKeys_;
  // The row in order: tabs at their natural width, separators, and gaps (no widget).
  struct Slot {
    QWidget* widget;
    double width;
    bool tab = false;
  };
  static double leastWidth(const Slot& slot);
  void growHoveredTab(std::vector<double>& widths, double room) const;
  std::vector<Slot> slots_;
  std::optional<QString> hoveredTabId_;
  std::optional<QPointF> closeBubbleOffset_;
  std::optional<QString> draggingTabId_;
  std::optional<QPointF> dragPosition_;
  int scroll_ = 0;
};

}  // namespace app
