#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/message_name.h"

namespace app {

// What the palette's page and window tell the main window (a sampling switch, a pin, its close);
// typed until it is sent.
struct ColorPaletteNotice {
  enum class Kind { toggleSampling, stopSampling, closing, pinChanged };
  Kind kind = Kind::toggleSampling;
  bool pinned = false;  // for pinChanged

  // The message it goes as.
  MessageName name() const;
};

// Sends `notice` on `line` as its declared message.
QCoro::Task<void> sendColorPaletteNotice(MessageLine line, ColorPaletteNotice notice);

}  // namespace app
