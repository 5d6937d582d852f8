#pragma once

#include <QRgb>

class QWidget;

namespace app {

// The colours of the annotation style controls (context bar, parameter card, drop-downs, options,
// dividers). In a tool window they follow the look; over a capture they stay dark like the
// capture dock around them.
struct AnnotationChrome {
  QRgb bar;  // the context bar's backdrop
  QRgb card, cardBorder;
  QRgb dropdown, dropdownBorder;
  QRgb text;          // idle texts, icons and previews
  QRgb textStrong;    // hovered texts and typed values
  QRgb textDisabled;  // icons of a disabled module
  QRgb divider;
  QRgb hover, pressed;  // highlights of buttons and rows

  static AnnotationChrome dark();
  static AnnotationChrome of(const QWidget* widget);
};

}  // namespace app
