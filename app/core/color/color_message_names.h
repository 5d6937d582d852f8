#pragma once

// The colour palette's messages: the palette window's to its coordinator, and the coordinator's to
// the tool windows that show its samples.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kColorPaletteToggleSampling{"colorPalette.toggleSampling"};
inline constexpr MessageName kColorPaletteStopSampling{"colorPalette.stopSampling"};
inline constexpr MessageName kColorPalettePinChanged{"colorPalette.pinChanged"};
inline constexpr MessageName kToolWindowCloseRequested{"toolWindow.closeRequested"};
inline constexpr MessageName kColorPaletteListSamples{"colorPalette.listSamples"};
inline constexpr MessageName kColorPaletteSetSampling{"colorPalette.setSampling"};
inline constexpr MessageName kColorPaletteAddSample{"colorPalette.addSample"};

}  // namespace app
