#include "host/tray_theme.h"

#include <cstdint>

namespace host {

bool readTrayColor(const common::Json& arguments, const char* key, QRgb& colour) {
  if (!arguments.is_object()) {
    return false;
  }
  const auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_number_integer()) {
    return false;
  }
  std::uint64_t value = 0;
  if (found->is_number_unsigned()) {
    value = found->get<std::uint64_t>();
  } else {
    const std::int64_t signedValue = found->get<std::int64_t>();
    if (signedValue < 0) {
      return false;
    }
    value = static_cast<std::uint64_t>(signedValue);
  }
  if (value > 0xFFFFFFFFull) {
    return false;
  }
  colour = qRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF));
  return true;
}

bool readTrayTheme(const common::Json& arguments, TrayTheme& theme) {
  TrayTheme next;
  const bool ok = readTrayColor(arguments, "selectionStart", next.selectionStart) &&
                  readTrayColor(arguments, "selectionEnd", next.selectionEnd) &&
                  readTrayColor(arguments, "background", next.background) &&
                  readTrayColor(arguments, "foreground", next.foreground) &&
                  readTrayColor(arguments, "selectedForeground", next.selectedForeground) &&
                  readTrayColor(arguments, "switchOn", next.switchOn) &&
                  readTrayColor(arguments, "switchOff", next.switchOff) &&
                  readTrayColor(arguments, "knob", next.knob) &&
                  readTrayColor(arguments, "separator", next.separator);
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
