#pragma once

#include <QByteArray>
#include <QImage>

namespace app {

// A lossless 8-bit PNG of the image, RGB when every pixel is opaque and RGBA otherwise, compressed on
// several threads at a fast level: desktop-sized images are written in tens of milliseconds,
// where a general encoder takes a second. `maxThreads` bounds the threads it takes. Empty for a
// null image.
QByteArray encodePngFast(const QImage& image, int maxThreads = 8);

}  // namespace app
