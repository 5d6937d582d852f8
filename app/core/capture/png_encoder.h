#pragma once

#include <QByteArray>
#include <QImage>

namespace app {

// A lossless 8-bit RGBA PNG of the image (alpha kept, or 255 for opaque formats), compressed on
// several threads at a fast level: desktop-sized images are written in tens of milliseconds,
// where a general encoder takes a second. Empty for a null image.
QByteArray encodePngFast(const QImage& image);

}  // namespace app
