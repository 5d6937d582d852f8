#pragma once

#include <QRgb>

#include "common/json.h"

namespace host {

// Colours of the tray popup menu; alpha is always opaque (the channel's alpha is dropped).
struct TrayTheme {
  QRgb selectionStart = qRgb(0x4A, 0x93, 0xF7);
  QRgb selectionEnd = qRgb(0x3B, 0x82, 0xF6);
  QRgb background = qRgb(0xFF, 0xFF, 0xFF);
  QRgb foreground = qRgb(0x1F, 0x29, 0x37);
  QRgb selectedForeground = qRgb(0xFF, 0xFF, 0xFF);
  QRgb switchOn = qRgb(0x3B, 0x82, 0xF6);
  QRgb switchOff = qRgb(0xCB, 0xD5, 0xE1);
  QRgb knob = qRgb(0xFF, 0xFF, 0xFF);
  QRgb separator = qRgb(0xE0, 0xE6, 0xEE);

  bool operator==(const TrayTheme&) const = default;
};

// All nine keys or nothing.
bool readTrayTheme(const common::Json& arguments, TrayTheme& theme);

// The border: the background a quarter of the way towards white.
QRgb trayBorderColour(QRgb background);

}  // namespace host
