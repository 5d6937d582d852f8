#pragma once

class QWidget;

namespace app {

// The effective tool-window opacity of the window a widget lies in; 1.0 outside a tool window.
double toolWindowEffectiveOpacity(const QWidget* widget);

}  // namespace app
