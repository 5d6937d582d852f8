#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace app {

// The keyboard focus ring of the painted controls: 2 px in the look's focus colour just inside
// `box`, drawn only while `widget` has the focus and the keyboard moved it there (they take it
// from Tab, not from a click).
void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& box, double radius);

}  // namespace app
