#include "platform/system/window_list.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/x_connection.h"

namespace platform::system {

WindowList::WindowList() : x_(std::make_unique<XConnection>()) {}
WindowList::~WindowList() = default;

bool WindowList::isValid() const { return x_->isValid(); }

QByteArray WindowList::property(WindowId window, const char* name, std::uint32_t type) const {
  if (!x_->isValid()) return {};
  const auto cookie = xcb_get_property(x_->get(), 0, window, x_->atom(name), type, 0, 1 << 20);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(x_->get(), cookie, nullptr);
  if (!reply) return {};
  QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return value;
}

QList<WindowList::WindowId> WindowList::windowListProperty(const char* name) const {
  const QByteArray bytes = property(x_->root(), name, XCB_ATOM_WINDOW);
  QList<WindowId> windows(bytes.size() / 4);
  std::memcpy(windows.data(), bytes.constData(), static_cast<size_t>(windows.size()) * 4);
  return windows;
}

QList<WindowList::WindowId> WindowList::clientWindows() const { return windowListProperty("_NET_CLIENT_LIST"); }

QList<WindowList::WindowId> WindowList::stackingOrder() const {
  return windowListProperty("_NET_CLIENT_LIST_STACKING");
}

WindowList::WindowId WindowList::activeWindow() const {
  const QByteArray bytes = property(x_->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  WindowId window = 0;
  if (bytes.size() >= 4) std::memcpy(&window, bytes.constData(), 4);
  return window;
}

// Source 2 in both requests: a pager, so the manager does not second-guess them.
common::Expected<void> WindowList::activateWindow(WindowId window) {
  return sendToManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0}, "activateFailed",
                       QStringLiteral("activating window 0x%1 failed").arg(window, 0, 16));
}

common::Expected<void> WindowList::restackBelow(WindowId window, WindowId sibling) {
  return sendToManager(window, "_NET_RESTACK_WINDOW", {2, sibling, XCB_STACK_MODE_BELOW}, "restackFailed",
                       QStringLiteral("restacking window 0x%1 below 0x%2 failed").arg(window, 0, 16).arg(sibling, 0, 16));
}

WindowList::WindowId WindowList::topLevelOf(WindowId window) const {
  while (window != 0) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_->get(), xcb_query_tree(x_->get(), window), nullptr);
    if (!tree) return 0;
    const WindowId parent = tree->parent;
    const WindowId root = tree->root;
    std::free(tree);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
  return 0;
}

common::Expected<void> WindowList::stackUnmanagedBelow(WindowId window, WindowId sibling) {
  if (!x_->isValid()) return common::Error{QStringLiteral("noDisplay"), x_->error(), nullptr};
  const WindowId top = topLevelOf(sibling);
  if (top == 0 || top == window) {
    return common::Error{QStringLiteral("noTopLevelWindow"),
                         QStringLiteral("window 0x%1 has no top-level window to stack under").arg(sibling, 0, 16), nullptr};
  }
  const std::uint32_t values[] = {top, XCB_STACK_MODE_BELOW};
  const auto cookie = xcb_configure_window_checked(x_->get(), window,
                                                   XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
    std::free(e);
    return common::Error{QStringLiteral("stackFailed"),
                         QStringLiteral("stacking window 0x%1 below 0x%2 failed").arg(window, 0, 16).arg(top, 0, 16), nullptr};
  }
  return {};
}

common::Expected<void> WindowList::setTransientFor(WindowId window, WindowId parent) {
  if (!x_->isValid()) return common::Error{QStringLiteral("noDisplay"), x_->error(), nullptr};
  const xcb_atom_t property = x_->atom("WM_TRANSIENT_FOR");
  const auto cookie = parent != 0 ? xcb_change_property_checked(x_->get(), XCB_PROP_MODE_REPLACE, window, property,
                                                                XCB_ATOM_WINDOW, 32, 1, &parent)
                                  : xcb_delete_property_checked(x_->get(), window, property);
  if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
    std::free(e);
    return common::Error{QStringLiteral("setTransientFailed"),
                         QStringLiteral("setting the transient parent of window 0x%1 failed").arg(window, 0, 16), nullptr};
  }
  return {};
}

common::Expected<void> WindowList::sendToManager(WindowId window, const char* type, const std::uint32_t (&data)[3],
                                                 const char* failureCode, const QString& failure) {
  if (!x_->isValid()) return common::Error{QStringLiteral("noDisplay"), x_->error(), nullptr};
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = x_->atom(type);
  for (int i = 0; i < 3; ++i) message.data.data32[i] = data[i];
  const auto cookie = xcb_send_event_checked(
      x_->get(), 0, x_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
      reinterpret_cast<const char*>(&message));
  if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
    std::free(e);
    return common::Error{QLatin1String(failureCode), failure, nullptr};
  }
  return {};
}

QString WindowList::title(WindowId window) const {
  const QByteArray name = property(window, "_NET_WM_NAME", x_->atom("UTF8_STRING"));
  if (!name.isEmpty()) return QString::fromUtf8(name);
  return QString::fromLatin1(property(window, "WM_NAME", XCB_ATOM_STRING));
}

std::int64_t WindowList::processId(WindowId window) const {
  const QByteArray bytes = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
  std::uint32_t pid = 0;
  if (bytes.size() >= 4) std::memcpy(&pid, bytes.constData(), 4);
  return pid;
}

QRect WindowList::geometry(WindowId window) const { return x_->rootGeometry(window); }

}  // namespace platform::system
