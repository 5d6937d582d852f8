#include "app/features/color/color_palette_notice_messages.h"

namespace app {

common::Json encodeColorPaletteNotice(const ColorPaletteNotice& notice) {
  if (notice.pinned) return common::Json{{"pinned", *notice.pinned}};
  return common::Json::object();
}

}  // namespace app
