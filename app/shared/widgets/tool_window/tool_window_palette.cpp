#include "app/shared/widgets/tool_window/tool_window_palette.h"

#include "app/core/foundation/theme/app_theme.h"

namespace app {
namespace {

ToolWindowPalette darkPalette(const ThemeChrome& chrome) {
  return {.surface = chrome.frameBackground,
          .frameBorder = chrome.frameBorder,
          .tab = 0xFF2B2E33,
          .tabHovered = 0xFF34383E,
          .tabActive = 0xFF45494E,
          .tabTitle = 0xFFE0E5EE,
          .tabTitleStrong = 0xFFF0F3F9,
          .tabSeparator = 0x3DFFFFFF,
          .closeBubble = 0xFF34383E,
          .closeBubbleBorder = 0x33F0F3F9,
          .closeBubbleGlyph = 0xFFF0F3F9,
          .buttonHover = chrome.actionHover,
          .actionLabel = chrome.actionLabel,
          .actionSeparator = chrome.actionSeparator,
          .selectFill = 0xFF1A1D23,
          .selectBorder = 0x2EFFFFFF,
          .selectText = 0xFFF0F3F9,
          .selectArrow = 0x99FFFFFF,
          .menuFill = 0xFF25282E,
          .menuBorder = 0x33FFFFFF,
          .menuTextDisabled = 0xFFD0D5E2,
          .panel = 0xFF25282E,
          .panelBorder = 0x1FFFFFFF,
          .field = chrome.frameBackground,
          .panelIcon = 0xFFF0F3F9,
          .panelIconDisabled = 0x3DFFFFFF,
          .panelText = 0xFFFFFFFF,
          .panelTextMuted = 0x99FFFFFF};
}

// Tints of the text colour over the page: the same steps as the dark tabs, in the other direction.
ToolWindowPalette lightPalette(const AppColorsScheme& c, const ThemeChrome& chrome) {
  const QRgb page = c.bg.page;
  const auto tint = [&](double alpha) { return compositeOver(withAlpha(c.text.primary, alpha), page); };
  ToolWindowPalette p{};
  p.surface = page;
  p.frameBorder = c.border.normal;
  p.tab = tint(0.05);
  p.tabHovered = tint(0.10);
  p.tabActive = c.bg.card;
  p.tabTitle = c.text.body;
  p.tabTitleStrong = c.text.primary;
  p.tabSeparator = c.divider.normal;
  p.closeBubble = c.bg.card;
  p.closeBubbleBorder = c.border.normal;
  p.closeBubbleGlyph = c.text.secondary;
  p.buttonHover = withAlpha(c.text.primary, 0.08);
  p.actionLabel = c.text.secondary;
  p.actionSeparator = qAlpha(chrome.actionSeparator) == 0 ? 0x00000000 : c.divider.normal;
  p.selectFill = c.bg.card;
  p.selectBorder = c.border.normal;
  p.selectText = c.text.primary;
  p.selectArrow = c.text.secondary;
  p.menuFill = c.bg.elevated;
  p.menuBorder = c.border.normal;
  p.menuTextDisabled = c.text.hint;
  p.panel = c.bg.card;
  p.panelBorder = c.border.normal;
  p.field = page;
  p.panelIcon = c.icon.normal;
  p.panelIconDisabled = withAlpha(c.icon.normal, 0.3);
  p.panelText = c.text.primary;
  p.panelTextMuted = c.text.secondary;
  return p;
}

}  // namespace

ToolWindowPalette ToolWindowPalette::of(const AppTheme& theme) {
  const ThemeChrome& chrome = appThemeChrome(theme);
  if (theme.brightness == PlatformBrightness::dark) return darkPalette(chrome);
  return lightPalette(appColors(theme), chrome);
}

}  // namespace app
