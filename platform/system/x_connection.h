#pragma once

#include <QRect>
#include <QString>
#include <xcb/xcb.h>

namespace platform::system {

// An own connection to the X display named by $DISPLAY, closed on destruction.
class XConnection {
 public:
  XConnection();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool isValid() const { return connection_ && root_ != XCB_NONE; }
  // Why the connection could not be made; empty when it is valid.
  const QString& error() const { return error_; }
  xcb_connection_t* get() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return root_; }
  // The default screen's number on the display ($DISPLAY's ".N", 0 when absent).
  int screenNumber() const { return screenNumber_; }
  xcb_atom_t atom(const char* name) const;
  // The window's rectangle in root coordinates; empty when the server does not know the window.
  QRect rootGeometry(xcb_window_t window) const;
  // Whether a compositing manager owns the screen's _NET_WM_CM_S<n> selection, so that windows
  // with an alpha channel are blended over what lies under them.
  bool hasCompositingManager() const;

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  int screenNumber_ = 0;
  QString error_;
};

}  // namespace platform::system
