#include "platform/plugins/window_manager/x11_net_wm_state.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace platform {

namespace {

// An atom is asked of the server once per connection: each ask is a round trip, and a window's
// states are set several times as it is shown, in the turns that show it.
xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
  static xcb_connection_t* cachedFor = nullptr;
  static std::map<QByteArray, xcb_atom_t> cache;
  if (cachedFor != connection) {
    cache.clear();
    cachedFor = connection;
  }
  if (const auto known = cache.find(name); known != cache.end()) return known->second;
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  cache.emplace(name, atom);
  return atom;
}

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

void setNetWmWindowOpacity(QWindow* window, double opacity) {
  xcb_connection_t* connection = x11Connection();
  if (!connection || !window) return;
  const xcb_atom_t atom = internAtom(connection, "_NET_WM_WINDOW_OPACITY");
  if (atom == XCB_ATOM_NONE) return;
  const quint32 value = quint32(std::llround(std::clamp(opacity, 0.0, 1.0) * 0xffffffffu));
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom, XCB_ATOM_CARDINAL, 32,
                      1, &value);
  xcb_flush(connection);
}

void setNetWmState(QWindow* window, const QByteArray& stateAtom, bool on, bool mapped) {
  xcb_connection_t* connection = x11Connection();
  if (!connection || !window) return;
  const xcb_window_t id = xcb_window_t(window->winId());
  const xcb_atom_t netWmState = internAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t state = internAtom(connection, stateAtom);
  if (netWmState == XCB_ATOM_NONE || state == XCB_ATOM_NONE) return;

  if (!mapped) {
    // While unmapped the property is ours; Qt keeps the atoms it does not know when it maps.
    std::vector<xcb_atom_t> atoms;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
      if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
      }
      std::free(reply);
    }
    std::erase(atoms, state);
    if (on) atoms.push_back(state);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, quint32(atoms.size()),
                        atoms.data());
  } else {
    // Once mapped the window manager owns the property: ask it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = netWmState;
    message.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    message.data.data32[1] = state;
    message.data.data32[3] = 1;  // from a normal application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(connection);
}

}  // namespace platform
