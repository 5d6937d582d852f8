#include "platform/system/tray_host_watcher.h"

#include <QSocketNotifier>
#include <cstdlib>

#include "platform/system/x_connection.h"

namespace platform::system {

TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent), x_(std::make_unique<XConnection>()) {
  if (!x_->isValid()) return;
  managerAtom_ = x_->atom("MANAGER");
  selectionAtom_ = x_->atom(traySelectionName(x_->screenNumber()).constData());
  if (managerAtom_ == XCB_ATOM_NONE || selectionAtom_ == XCB_ATOM_NONE) return;
  // Masks are per client: selecting on our own connection leaves Qt's root events alone.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(x_->get(), x_->root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x_->get());
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_->get()), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TrayHostWatcher::readEvents);
}

TrayHostWatcher::~TrayHostWatcher() = default;

QByteArray TrayHostWatcher::traySelectionName(int screenNumber) {
  return QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screenNumber);
}

void TrayHostWatcher::readEvents() {
  bool appeared = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      appeared |= message->type == managerAtom_ && message->format == 32 &&
                  message->data.data32[1] == selectionAtom_;
    }
    std::free(event);
  }
  if (appeared) emit trayHostAppeared();
}

}  // namespace platform::system
