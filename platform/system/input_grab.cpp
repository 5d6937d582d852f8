#include "platform/system/input_grab.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::system {
namespace {

xcb_connection_t* qtConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

QString grabStatusText(std::uint8_t status) {
  switch (status) {
    case XCB_GRAB_STATUS_ALREADY_GRABBED: return QStringLiteral("another program holds it");
    case XCB_GRAB_STATUS_INVALID_TIME: return QStringLiteral("invalid time");
    case XCB_GRAB_STATUS_NOT_VIEWABLE: return QStringLiteral("the window is not mapped");
    case XCB_GRAB_STATUS_FROZEN: return QStringLiteral("the device is frozen");
    default: return QStringLiteral("status %1").arg(status);
  }
}

// Reads a grab reply; empty on success, else what went wrong.
template <typename Reply>
QString grabFailure(Reply* reply, xcb_generic_error_t* error, const char* device) {
  QString failure;
  if (error) failure = QStringLiteral("X error %1").arg(error->error_code);
  else if (!reply) failure = QStringLiteral("no reply");
  else if (reply->status != XCB_GRAB_STATUS_SUCCESS) failure = grabStatusText(reply->status);
  std::free(reply);
  std::free(error);
  return failure.isEmpty() ? failure : QStringLiteral("grabbing the %1 failed: %2").arg(QLatin1String(device), failure);
}

}  // namespace

InputGrab::~InputGrab() { release(); }

common::Expected<void> InputGrab::take(std::uint32_t window) {
  release();
  xcb_connection_t* connection = qtConnection();
  if (!connection || window == 0) {
    return common::Error{QStringLiteral("noDisplay"), QStringLiteral("grabbing input failed: no X connection or window"),
                         nullptr};
  }
  constexpr std::uint16_t kPointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                           XCB_EVENT_MASK_LEAVE_WINDOW;
  // Both requests go out before either reply is read: one round trip.
  const auto keyboard = xcb_grab_keyboard(connection, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC);
  const auto pointer = xcb_grab_pointer(connection, 1, window, kPointerEvents, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
  xcb_generic_error_t* keyboardError = nullptr;
  xcb_generic_error_t* pointerError = nullptr;
  auto* keyboardReply = xcb_grab_keyboard_reply(connection, keyboard, &keyboardError);
  auto* pointerReply = xcb_grab_pointer_reply(connection, pointer, &pointerError);
  const QString keyboardFailure = grabFailure(keyboardReply, keyboardError, "keyboard");
  const QString pointerFailure = grabFailure(pointerReply, pointerError, "pointer");
  if (keyboardFailure.isEmpty() && pointerFailure.isEmpty()) {
    window_ = window;
    return {};
  }
  // Never half a grab: the one that worked goes too.
  if (keyboardFailure.isEmpty()) xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
  if (pointerFailure.isEmpty()) xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  xcb_flush(connection);
  return common::Error{QStringLiteral("inputGrabRefused"), keyboardFailure.isEmpty() ? pointerFailure : keyboardFailure,
                       nullptr};
}

void InputGrab::release() {
  if (window_ == 0) return;
  window_ = 0;
  xcb_connection_t* connection = qtConnection();
  if (!connection) return;
  xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  xcb_flush(connection);
}

}  // namespace platform::system
