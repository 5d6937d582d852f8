#pragma once

#include <QPoint>

class QScreen;

namespace platform {

// Dots per inch of a monitor as the app scales by it: the screen's logical DPI times its device
// pixel ratio (96 on an unscaled X11 screen, 192 at 200 %). 96 when there is no screen.
int monitorDpi(const QScreen* screen);
// Of the monitor that holds the point, or the nearest one (global logical coordinates).
int monitorDpiAt(QPoint globalPoint);

}  // namespace platform
