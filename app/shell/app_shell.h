#pragma once

#include <QWidget>

namespace platform {
class WindowManager;
}  // namespace platform

namespace app {

class TitleBar;

// The frame of the settings screens: the title bar "Tolvane" over the page background, and below
// it the child, centred, at most 528 wide.
class AppShell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxContentWidth = 528;

  AppShell(QWidget* child, platform::WindowManager* windowManager, QWidget* parent = nullptr);

  TitleBar* titleBar() const { return titleBar_; }
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  TitleBar* titleBar_;
  QWidget* child_;
};

}  // namespace app
