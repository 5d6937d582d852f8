#pragma once

#include <QSizeF>
#include <QWidget>

#include "app/shared/widgets/see_through_window.h"

namespace app {

// The rounded window surface around a tool window's content, with the theme's tool
// artwork in its lower right corner. The surface fills the window, so the drop shadow it would
// cast lies outside the window and is not drawn. A plain frame (`framed` false) shows the child unchanged.
class ToolWindowFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kRadius = 12;

  ToolWindowFrame(QWidget* child, bool framed, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  bool framed() const { return framed_; }
  // The artwork drawn now, or empty.
  QString artworkPath() const;
  // The box the artwork is fitted into for content of `size`: 420 x 158 at most, and never more
  // than 40 % of either side, so that a small window keeps its content clear and the artwork whole.
  static QSizeF artworkBoxFor(QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void place();
  // Without a compositor the window's see-through corners would be drawn black.
  void fitWindowShape();
  SeeThroughContent seeThrough_{this};

  QWidget* child_;
  bool framed_;
  QWidget* artwork_ = nullptr;
};

}  // namespace app
