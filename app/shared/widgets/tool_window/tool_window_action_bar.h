#pragma once

#include <QWidget>

#include <vector>

#include "app/shared/widgets/tool_window/tool_window_action_registry.h"

namespace app {

// A row of action entries. When the bar is narrower than its entries it shows the last ones and
// clips the first, as a row scrolled to its end.
class ToolWindowActionBar : public QWidget {
  Q_OBJECT
 public:
  explicit ToolWindowActionBar(std::vector<ToolWindowActionItem> items = {}, QWidget* parent = nullptr);

  // 9 per separator, 38 per text entry, 34 per icon entry.
  static double widthFor(const std::vector<ToolWindowActionItem>& items);

  void setItems(std::vector<ToolWindowActionItem> items);
  const std::vector<ToolWindowActionItem>& items() const { return items_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void place();
  QWidget* buildItem(const ToolWindowActionItem& item);

  std::vector<ToolWindowActionItem> items_;
  QWidget* row_;
};

}  // namespace app
