#pragma once

#include <QImage>
#include <QString>

namespace app {

// Reading and writing the image files of the agent's image and colour tools.

// The first frame of an image file, its format recognised from the content; a null image when the
// file is not a readable picture.
QImage readImageByContent(const QString& path);

// Writes the image as PNG through a temporary file renamed into place, creating missing parent
// folders. Throws std::runtime_error saying what failed and where.
void writePngAtomically(const QString& path, const QImage& image);

// The source path without a final ".png" (any case), then "." + tag + "." + microseconds + ".png".
QString defaultImageOutputPath(const QString& sourcePath, const QString& tag);

}  // namespace app
