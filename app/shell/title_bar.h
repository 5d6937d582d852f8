#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>


namespace platform {
class WindowManager;
}  // namespace platform

namespace app {

class TextBlock;
class WindowButton;

// The main window's own title bar (the system's is hidden): brand mark, title, and the minimise,
// maximise/restore and close buttons. The whole bar moves the window; a double click maximises
// or restores it. It follows the window manager's maximise events, whatever caused them.
class TitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 40;

  TitleBar(QString title, platform::WindowManager* windowManager, QWidget* parent = nullptr);

  bool isMaximizedShown() const { return maximized_; }
  QString title() const;
  WindowButton* minimizeButton() const { return minimize_; }
  WindowButton* maximizeButton() const { return maximize_; }
  WindowButton* closeButton() const { return close_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void setMaximized(bool maximized);
  void toggleMaximized();

  QPointer<platform::WindowManager> windowManager_;
  // Painted in the look of each paint: a palette set on a label was undone when the window's style
  // sheet changed with a live switch of the look.
  TextBlock* titleLabel_;
  WindowButton* minimize_;
  WindowButton* maximize_;
  WindowButton* close_;
  bool maximized_ = false;
  std::optional<QPoint> pressedAt_;  // a left press that has not turned into a move yet
};

}  // namespace app
