#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/tool_windows/groups/tool_window_group.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/tool_group_window_page/tool_window_tab_strip.h"

namespace app {

class AnimatedIconButton;
class ToolWindowActionBar;

// The widths of the header's row for a header `width` wide (none: unbounded), tabs that need
// `tabsWidth` and dynamic actions that need `actionsWidth`.
struct ToolWindowGroupHeaderLayout {
  static constexpr double kMoveButtonWidth = 34;
  static constexpr double kGaps = 16;
  static constexpr double kFixedActionsWidth = 77;
  static constexpr double kTabsReserve = 160;

  double available = 0;
  double inner = 0;
  double dynamicActions = 0;
  double tabStrip = 0;
  double dragRegion = 0;

  static ToolWindowGroupHeaderLayout compute(std::optional<double> width, double tabsWidth, double actionsWidth);
};

struct ToolWindowGroupHeaderCallbacks {
  std::function<void()> onMoveStart;
  std::function<void()> onMoveEnd;
  std::function<void()> onTogglePin;
  std::function<void()> onMinimize;
  std::function<void()> onClose;
  ToolWindowTabCallbacks tabs;
};

// The 44 px title strip of a group window: move handle, tabs, free drag area, the active tab's
// actions after the pin toggle, then minimise and close. It owns no data: every intent goes out
// through the callbacks. A drag that starts anywhere no control lies moves the window.
class ToolWindowGroupHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 44;

  ToolWindowGroupHeader(ToolWindowGroup group, ToolWindowGroupHeaderCallbacks callbacks, QWidget* parent = nullptr);

  void setGroup(ToolWindowGroup group);
  const ToolWindowGroup& group() const { return group_; }
  ToolWindowTabStrip* tabStrip() const { return strip_; }
  const ToolWindowGroupHeaderLayout& currentLayout() const { return layout_; }
  // The pin entry followed by the active tab's published entries.
  std::vector<ToolWindowActionItem> dynamicItems() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void watchRegistry();
  void refreshActions();
  void restyle();
  void relayout();

  ToolWindowGroup group_;
  ToolWindowGroupHeaderCallbacks callbacks_;
  AnimatedIconButton* moveButton_;
  ToolWindowTabStrip* strip_;
  QWidget* dragRegion_;
  ToolWindowActionBar* dynamicBar_;
  ToolWindowActionBar* fixedBar_;
  QPointer<ToolWindowActionRegistry> registry_;
  ToolWindowGroupHeaderLayout layout_;
  std::optional<QPointF> pressAt_;
  bool moving_ = false;
};

}  // namespace app
