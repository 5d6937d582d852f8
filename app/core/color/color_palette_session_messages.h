#pragma once

#include "app/core/color/color_picker_controller.h"
#include "app/core/color/palette_history_saver.h"
#include "app/core/history/history_save_request.h"
#include "common/json.h"

namespace app {

// The palette as messages carry it: its session map, which moves it between windows and into
// history records, and the history save of one of its colours.

// {"name", "samples", "pinned", "sampling", "history"}.
common::Json encodePaletteSession(const ColorPickerState& state);
// The palette a session map describes; a name or pin it lacks is taken from `current`. Throws
// ColorSampleFormatError (or common JSON errors) on a bad map.
ColorPickerState decodePaletteSession(const common::Json& map, const ColorPickerState& current);
// The "history.saveRequested" request of one colour: its record, with the palette's session map
// holding that colour alone.
HistorySaveRequest paletteHistorySaveRequest(const PaletteHistorySaveRequest& request);

}  // namespace app
