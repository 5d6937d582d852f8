#pragma once

#include "app/shared/widgets/app_icon.h"

namespace app {

// The palette's action icons that no glyph provides, drawn on the glyphs' 24 x 24 grid.
struct PaletteIcons {
  static AppIcon dropper();
  static AppIcon save();
  static AppIcon sweep();
};

}  // namespace app
