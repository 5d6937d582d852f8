#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace app {

// The themes' and the brand's pictures. They are drawings compiled into the module: an asset keeps
// the name the themes give it, raster suffix included, and its drawing is the SVG resource of the
// same name with ".svg" in place of that suffix.
struct Artwork {
  // ":/assets/.../name.svg" for "assets/.../name.webp"; empty for an empty name.
  static QString resourceFor(const QString& asset);
  static bool exists(const QString& asset);
  // The drawing's own size; empty when the asset has no drawing.
  static QSize naturalSize(const QString& asset);
  // The drawing stretched over an image of `pixels`; null when the asset has no drawing.
  static QImage render(const QString& asset, QSize pixels);
  // The drawing fitted inside `logical` (aspect kept) for a screen of `devicePixelRatio`.
  static QImage renderFitted(const QString& asset, QSizeF logical, double devicePixelRatio);
};

}  // namespace app
