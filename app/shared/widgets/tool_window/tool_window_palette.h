#pragma once

#include <QRgb>

namespace app {

struct AppTheme;

// The colours of the tool-window chrome (frame, tabs, header buttons, selects) for one look: the
// dark look keeps the chrome's own colours, the light look takes its colours from the scheme, so
// that a tool window follows the light look like the main window does.
struct ToolWindowPalette {
  QRgb surface;  // the frame's fill; drawn with the tool-window opacity as alpha
  QRgb frameBorder;
  QRgb tab, tabHovered, tabActive;
  QRgb tabTitle, tabTitleStrong;  // strong: active, pinned or hovered
  QRgb tabSeparator;
  QRgb closeBubble, closeBubbleBorder, closeBubbleGlyph;
  QRgb buttonHover;  // header and action-bar buttons
  QRgb actionLabel, actionSeparator;
  QRgb selectFill, selectBorder, selectText, selectArrow, menuFill, menuBorder;
  QRgb menuTextDisabled;  // menu entries use selectText otherwise
  // The rounded panels of the OCR and translation panes, the text fields on them and their icons.
  QRgb panel, panelBorder, field, panelIcon, panelIconDisabled;
  QRgb panelText, panelTextMuted;  // texts on a panel, such as a colour card's values

  static ToolWindowPalette of(const AppTheme& theme);
};

}  // namespace app
