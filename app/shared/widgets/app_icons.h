#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "app/shared/widgets/app_icon.h"

namespace app {

// Two arrows pointing away from the centre to the top right and bottom left corners. Painted in
// the area's top-left square whose side is the shorter side of the area.
struct ResidentRestoreIcon {
  static void paint(QPainter& painter, const QRectF& area, const QColor& color);
};

// A speech bubble with one line inside, drawn on a 24 x 24 grid scaled to the area.
struct ReplyPopupEditIcon {
  static void paint(QPainter& painter, const QRectF& area, const QColor& color);
};

// The painted icons no glyph set provides; each view is 16 x 16 in the given colour.
struct AppIcons {
  static AppIcon residentRestore();
  static AppIcon replyPopupEdit();
  // Restore icon of the resident screenshot bubble (callers pass ThemeChrome.bubbleIcon).
  static AppIconView* residentRestoreIcon(const QColor& color, QWidget* parent = nullptr);
  // Edit icon of the chat reply pop-up (callers pass icon.normal).
  static AppIconView* replyPopupEditIcon(const QColor& color, QWidget* parent = nullptr);
};

}  // namespace app
