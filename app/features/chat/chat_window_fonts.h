#pragma once

#include <QWidget>

#include <vector>

#include "app/shared/widgets/font_warm_up.h"

namespace app {

// The fonts of the chat page's controls with the text it shows as it opens, for loading them
// before it first opens: in the controls' own fonts and in `context`'s font at the sizes the
// page's style sheets give it.
std::vector<FontSample> chatWindowFontSamples(const QWidget& context);

}  // namespace app
