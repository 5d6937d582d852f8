#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "app/shared/widgets/animated_icon_button.h"

namespace app {

// The rounded panel of the OCR and translation panes, in the tool window's look.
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

// A colour as the panes' style sheets write it: "rgba(r, g, b, a)".
QString cssRgba(const QColor& color);
// The style sheet of a pane's secondary line: the text colour at `alpha`.
QString dimmedTextSheet(QColor text, double alpha);

// A half of a two-pane tool page: its content in the panel, styled again whenever the page's look
// or parent changes.
class ToolPanelPane : public QWidget {
  Q_OBJECT
 protected:
  explicit ToolPanelPane(QWidget* parent = nullptr);
  // Puts `content` into the panel that fills the pane and styles it.
  void setContent(QWidget* content);
  // The look's field colour at the window's opacity, and a text colour that keeps its contrast on it.
  QColor panelBackground() const;
  static QColor panelText(const QColor& background, const QWidget* pane);
  virtual void restyle() = 0;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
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
  bool event(QEvent* event) override;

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
