#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace platform {
class WindowManager;
}

namespace app {

// The bottom-right corner through which the user resizes the page's window: a press hands the
// pointer to the window manager; where it cannot take it, the drag resizes the window itself.
class WindowResizeCorner : public QWidget {
 public:
  static constexpr int kSize = 18;

  // Without a window manager the corner resizes its top-level widget.
  explicit WindowResizeCorner(platform::WindowManager* windowManager, QWidget* parent);

  // Keeps the corner in the parent's bottom-right corner, above its siblings.
  void place();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  platform::WindowManager* windowManager_;
  bool dragging_ = false;
  QPoint pressGlobal_;
  QSize pressSize_;
};

}  // namespace app
