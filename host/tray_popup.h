#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "host/tray_menu_painter.h"

namespace host {

// The tray menu: a frameless translucent popup above the tray icon, painted in device pixels
// at the DPI of the icon's monitor, with its own key and mouse handling. It runs in the
// program's own event loop: opening returns at once and the choice arrives once it closes.
class TrayPopup : public QWidget {
  Q_OBJECT
 public:
  // Opens the menu, owned by `owner`, centred above `anchor` (global logical point: the icon's
  // top centre) and returns at once; `closed` then gets the chosen command, 0 when nothing was
  // chosen, from the event loop, unless `owner` is gone by then. False, and no call, when a menu
  // is open already.
  static bool showTrayPopupMenu(QPoint anchor, TrayMenuLook look, QWidget* owner, std::function<void(int)> closed);
  static bool isOpen();
  // The open menu, or null.
  static TrayPopup* openMenu();

  TrayPopup(TrayMenuLook look, qreal devicePixelRatio, QWidget* owner = nullptr);
  ~TrayPopup() override;

  const TrayPopupState& state() const { return state_; }

 signals:
  void closed(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void open();
  int rowAt(QPointF logical) const;
  void repaintPopup();
  // Once the state is done: hides the menu, reports the choice and deletes the menu later.
  void finishWhenDone();

  TrayMenuLook look_;
  qreal ratio_;
  TrayPopupState state_;
  QImage image_;
  bool finished_ = false;
};

}  // namespace host
