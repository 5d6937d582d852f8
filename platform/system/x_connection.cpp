#include "platform/system/x_connection.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::system {

XConnection::XConnection() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) {
    error_ = QStringLiteral("cannot connect to the X display \"%1\"").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    error_ = QStringLiteral("X display has no screen %1").arg(screenNumber);
    return;
  }
  screen_ = it.data;
  root_ = screen_->root;
  screenNumber_ = screenNumber;
}

XConnection::~XConnection() {
  if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t XConnection::atom(const char* name) const {
  const auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
  const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return result;
}

QRect XConnection::rootGeometry(xcb_window_t window) const {
  if (!isValid()) return {};
  auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  if (!geometry) return {};
  const QSize size(geometry->width, geometry->height);
  std::free(geometry);
  auto* origin = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
  if (!origin) return {};
  const QRect rect(QPoint(origin->dst_x, origin->dst_y), size);
  std::free(origin);
  return rect;
}

bool XConnection::hasCompositingManager() const {
  const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber_);
  auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom(selection.c_str())), nullptr);
  const bool owned = owner && owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}

}  // namespace platform::system
