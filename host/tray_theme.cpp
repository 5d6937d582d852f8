#include "host/tray_theme.h"

#include <cstdint>

#include "common/json_fields.h"

namespace host {

namespace {

// One ARGB integer 0..0xFFFFFFFF; false for none or one out of range.
bool readTrayColor(std::optional<std::int64_t> argb, QRgb& colour) {
  if (!argb || *argb < 0 || *argb > 0xFFFFFFFFll) {
    return false;
  }
  const auto value = static_cast<std::uint64_t>(*argb);
  colour = qRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF));
  return true;
}

}  // namespace

bool readTrayTheme(const common::Json& arguments, TrayTheme& theme) {
  TrayTheme next;
  const bool ok = readTrayColor(common::integerOf(arguments, "selectionStart"), next.selectionStart) &&
                  readTrayColor(common::integerOf(arguments, "selectionEnd"), next.selectionEnd) &&
                  readTrayColor(common::integerOf(arguments, "background"), next.background) &&
                  readTrayColor(common::integerOf(arguments, "foreground"), next.foreground) &&
                  readTrayColor(common::integerOf(arguments, "selectedForeground"), next.selectedForeground) &&
                  readTrayColor(common::integerOf(arguments, "switchOn"), next.switchOn) &&
                  readTrayColor(common::integerOf(arguments, "switchOff"), next.switchOff) &&
                  readTrayColor(common::integerOf(arguments, "knob"), next.knob) &&
                  readTrayColor(common::integerOf(arguments, "separator"), next.separator);
  if (ok) {
    theme = next;
  }
  return ok;
}

QRgb trayBorderColour(QRgb background) {
  const auto lighten = [](int c) { return (3 * c + 257) / 4; };
  return qRgb(lighten(qRed(background)), lighten(qGreen(background)), lighten(qBlue(background)));
}

}  // namespace host
