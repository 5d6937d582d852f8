#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace platform {
class BinaryMessenger;
}  // namespace platform

namespace app {

// A colour palette engine's side of "app.colorPalette/window".
class ColorPaletteWindowLifecycle {
 public:
  static QString channelName() { return QStringLiteral("app.colorPalette/window"); }

  explicit ColorPaletteWindowLifecycle(platform::BinaryMessenger& appMessenger) : messenger_(appMessenger) {}

  // Sends "close"; an error reply throws ChannelError. The host hides only a palette that
  // registered itself, so an unregistered one gets PALETTE_NOT_REGISTERED; by then the main window
  // has already closed it, and the caller must not undo that.
  QCoro::Task<void> close();

 private:
  platform::BinaryMessenger& messenger_;
};

}  // namespace app
