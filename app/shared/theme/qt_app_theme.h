#pragma once

#include <QPalette>

#include "app/core/foundation/theme/app_theme.h"

class QAbstractScrollArea;
class QWidget;

namespace app {

// The application theme in Qt's terms: the palette every stock widget paints with.
QPalette qtPaletteFor(const AppTheme& theme);
// Sets that palette, the body text font (14 px "Inter" with its fallbacks) and the theme's tooltip
// look on a window's root.
void applyQtTheme(QWidget* root, const AppTheme& theme);
// The theme's outlined text field as a style sheet for a QLineEdit; `rightRoom` keeps text clear
// of a suffix drawn over the field's right end.
QString textFieldStyleSheet(const AppTheme& theme, int rightRoom = 0);
// Tooltips of the window in the theme's raised surface colours instead of Qt's default yellow.
QString tooltipStyleSheet(const AppTheme& theme);

// The scroll behaviour of the main and tool-group windows: wheel and drag scrolling as usual,
// but no automatic scroll bar on any view.
struct AppScrollBehavior {
  static void apply(QAbstractScrollArea* area);
  // Every scroll area inside `root` as it is now.
  static void applyToTree(QWidget* root);
};

}  // namespace app
