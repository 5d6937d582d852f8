#pragma once

#include <QRectF>

#include <functional>

class QPainter;

namespace app {

// Runs `paint` once for each band of a few pixel rows of `area`, clipped to it. Qt's raster engine
// hands a blend of more than about a hundred spans (rows, or pieces of rows: a complex clip, an
// antialiased edge, a gradient) to the global thread pool and waits for it; on a busy machine that
// wait holds the window's loop for tens of milliseconds. A band's blends stay on this thread. The
// result is the same pixels; `paint` should only fill and draw images, as it runs once per band.
// Painters that rotate, shear or scale by a fraction run `paint` once, unbanded.
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint);

}  // namespace app
