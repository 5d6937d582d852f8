#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "app/shared/widgets/animated_icon_button.h"

namespace app {

// The rounded dark panel of the OCR and translation panes.
class ToolPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ToolPanel(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
};

// A 30 x 30 icon button of the panel toolbars; a disabled one is dimmed and ignores presses.
class ToolPanelIconButton : public AnimatedIconButton {
  Q_OBJECT
 public:
  ToolPanelIconButton(AppIcon icon, std::function<void()> onPressed, QWidget* parent = nullptr);
  void setSelected(bool selected);
  void setButtonEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  bool isButtonEnabled() const { return enabled_; }
  // Presses the button as a click does (only when enabled).
  void trigger();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  std::function<void()> onPressed_;
  bool selected_ = false;
  bool enabled_ = true;
};

// A 46 px row: the leading controls, free space, the trailing controls, 8 px apart.
class ToolPanelToolbar : public QWidget {
  Q_OBJECT
 public:
  ToolPanelToolbar(std::vector<QWidget*> leading, std::vector<QWidget*> trailing, QWidget* parent = nullptr);
};

// The panel icons that the shared glyphs do not have.
struct ToolPanelIcons {
  static AppIcon crop();
  static AppIcon undo();
  static AppIcon sweep();
  static AppIcon translate();
  static AppIcon chat();
  static AppIcon swap();
};

}  // namespace app
