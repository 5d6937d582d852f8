#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

class CaptureController;

// A pinned region that outlives its capture: a frameless window above the others at the card's
// last place and size, showing what the card showed. Dragging moves it, a double click or Escape
// closes it, its menu copies the region's own pixels or closes it. It steps out of the way of
// later captures, so it is never part of their frozen desktop.
class DesktopPinWindow : public QWidget {
  Q_OBJECT
 public:
  // `region` holds the pinned pixels at their own size; `frame` is where the window goes, in
  // logical desktop coordinates.
  DesktopPinWindow(QImage region, QRect frame, CaptureController& controller);

  const QImage& region() const { return region_; }
  QCoro::Task<void> copyRegion();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showMenu(QPoint global);

  QImage region_;
  CaptureController& controller_;
  std::optional<QPointF> grab_;  // where the pointer holds the window while dragging
};

}  // namespace app
