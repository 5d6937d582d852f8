#pragma once

#include <QImage>
#include <optional>

#include <QFont>

#include "host/tray_menu_model.h"
#include "host/tray_theme.h"

class QPainter;
class QRect;

namespace host {

struct TrayMenuLook {
  TrayMenuMetrics metrics;
  TrayTheme theme;
  bool startupChecked = false;
  bool bubbleChecked = false;
  // The capture hotkey as the capture row shows it at its end ("Ctrl+0"); empty: none in force.
  QString captureHotkey;
  // The icon font when it could be loaded; line icons otherwise.
  std::optional<QFont> iconFont;
};

// The whole popup in device pixels, premultiplied, rounded corners already in alpha.
QImage paintTrayPopup(const TrayMenuLook& look, const TrayPopupState& state);

// One row into `row`, for the popup and for anything else that shows the same rows.
void drawTrayMenuItem(QPainter& painter, const TrayMenuLook& look, const TrayMenuItem& item, const QRect& row,
                      bool hovered);

// Alpha of the rounded popup corners, sampled 4 x 4 per corner pixel, then premultiplied.
void applyRoundedCornerAlpha(QImage& image, int radius);

// The glyph code point of each icon kind in the icon font.
char32_t trayIconGlyph(TrayIconKind kind);

}  // namespace host
