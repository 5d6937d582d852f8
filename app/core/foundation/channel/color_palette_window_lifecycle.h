#pragma once

#include <QString>

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace platform {
class BinaryMessenger;
}  // namespace platform

namespace app {

// The palette window as the host sees it at the moment of a reply.
struct ColorPaletteWindowSnapshot {
  std::int64_t windowId = 0;
  bool visible = false;
  bool alwaysOnTop = false;

  // Missing or mistyped members read as 0 and false.
  static ColorPaletteWindowSnapshot fromJson(const common::Json& value);
};

// A colour palette engine's side of "app.colorPalette/window". Every call waits for the host; an
// error reply throws ChannelError.
class ColorPaletteWindowLifecycle {
 public:
  static QString channelName() { return QStringLiteral("app.colorPalette/window"); }

  explicit ColorPaletteWindowLifecycle(platform::BinaryMessenger& appMessenger) : messenger_(appMessenger) {}

  // Makes this engine's window a palette the host manages, with its pin. Until then every other
  // call is refused with PALETTE_NOT_REGISTERED.
  QCoro::Task<ColorPaletteWindowSnapshot> registerPalette(bool pinned);
  QCoro::Task<ColorPaletteWindowSnapshot> setPinned(bool pinned);
  // Shows the window without taking the focus; pinned, it goes above other windows.
  QCoro::Task<ColorPaletteWindowSnapshot> reveal();
  // Sends "close": the host hides a registered palette. An unregistered one gets
  // PALETTE_NOT_REGISTERED; by then the main window has already closed it, and the caller must not
  // undo that.
  QCoro::Task<void> close();
  // Hides an unpinned palette while a capture runs; a pinned one stays.
  QCoro::Task<ColorPaletteWindowSnapshot> hideForCapture();
  QCoro::Task<ColorPaletteWindowSnapshot> snapshot();

 private:
  QCoro::Task<common::Json> call(QString method, common::Json arguments);
  QCoro::Task<ColorPaletteWindowSnapshot> callForSnapshot(QString method, common::Json arguments);

  platform::BinaryMessenger& messenger_;
};

}  // namespace app
