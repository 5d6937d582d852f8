#include "app/shared/widgets/annotation/annotation_chrome.h"

#include "app/shared/widgets/view_environment.h"

namespace app {

AnnotationChrome AnnotationChrome::dark() {
  return {.bar = 0xF71E1E1E,
          .card = 0xF21E1E1E,
          .cardBorder = 0x3DFFFFFF,
          .dropdown = 0xFA141414,
          .dropdownBorder = 0x2EFFFFFF,
          .text = 0xFFD0D5E2,
          .textStrong = 0xFFF0F3F9,
          .textDisabled = 0xFF777D88,
          .divider = 0x33FFFFFF,
          .hover = 0x14FFFFFF,
          .pressed = 0x24FFFFFF};
}

AnnotationChrome AnnotationChrome::of(const QWidget* widget) {
  const ViewEnvironment* environment = widget ? ViewEnvironment::of(widget) : nullptr;
  // Only a tool window's environment carries an opacity; the capture overlay keeps the dark chrome.
  if (!environment || !environment->toolWindowOpacity() || isDarkTheme(widget)) return dark();
  const AppColorsScheme& c = colorsOf(widget);
  return {.bar = c.bg.subtle,
          .card = c.bg.card,
          .cardBorder = c.border.normal,
          .dropdown = c.bg.elevated,
          .dropdownBorder = c.border.normal,
          .text = c.text.body,
          .textStrong = c.text.primary,
          .textDisabled = c.text.hint,
          .divider = c.divider.normal,
          .hover = withAlpha(c.text.primary, 0.06),
          .pressed = withAlpha(c.text.primary, 0.12)};
}

}  // namespace app
