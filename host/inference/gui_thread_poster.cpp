#include "host/inference/gui_thread_poster.h"

#include <QMetaObject>

namespace host {

GuiThreadPoster::GuiThreadPoster() : receiver_(std::make_unique<QObject>()) {}

GuiThreadPoster::~GuiThreadPoster() { close(); }

bool GuiThreadPoster::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (!receiver_) return false;
  return QMetaObject::invokeMethod(receiver_.get(), std::move(task), Qt::QueuedConnection);
}

void GuiThreadPoster::close() {
  std::unique_ptr<QObject> receiver;
  {
    std::lock_guard lock(mutex_);
    receiver = std::move(receiver_);
  }
  // Deleting the receiver discards the calls still queued for it.
}

}  // namespace host
