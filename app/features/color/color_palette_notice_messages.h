#pragma once

#include <optional>

#include "app/core/foundation/messaging/message_name.h"
#include "common/json.h"

namespace app {

// What the palette's page and window tell the main window (a sampling switch, a pin, its close);
// typed until it is sent.
struct ColorPaletteNotice {
  MessageName method;
  std::optional<bool> pinned;  // for kColorPalettePinChanged
};

// The notice's payload: {"pinned": ...} for a pin, else an empty map.
common::Json encodeColorPaletteNotice(const ColorPaletteNotice& notice);

}  // namespace app
