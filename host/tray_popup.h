#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "host/tray_menu_painter.h"

namespace host {

// The tray menu: a frameless translucent popup above the tray icon, painted in device pixels
// at the DPI of the icon's monitor, with its own key and mouse handling.
class TrayPopup : public QWidget {
  Q_OBJECT
 public:
  // Opens the menu centred above `anchor` (global logical point: the icon's top centre) and
  // returns the chosen command, 0 when nothing was chosen or a menu is already open.
  static int showTrayPopupMenu(QPoint anchor, TrayMenuLook look);
  static bool isOpen();

  TrayPopup(TrayMenuLook look, qreal devicePixelRatio);

  // Runs a nested event loop until a row is chosen or the menu is dismissed.
  int exec();
  const TrayPopupState& state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int rowAt(QPointF logical) const;
  void repaintPopup();
  void finish();

  TrayMenuLook look_;
  qreal ratio_;
  TrayPopupState state_;
  QImage image_;
};

}  // namespace host
