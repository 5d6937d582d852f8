#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"

namespace app {

// A picture with marks over it, as every output makes it (clipboard, file, history, a tool): the
// painter of the screen draws the same marks, so what is kept is what was drawn.
struct MarkedPicture {
  QImage picture;       // also the source of mosaics and blurs
  QRectF pictureRect;   // where the picture lies on the marks' canvas, in mark units
  QSizeF canvas;        // the marks' canvas, in mark units
  QRectF area;          // the part of the canvas that is output
  QSize outputSize;     // `area` scaled to these pixels
  QList<Mark> marks;
  bool badges = true;
  StickyPictures stickyPictures;
};

// The output picture; a null image when there is no memory for it. Safe on any thread.
QImage paintMarkedPicture(const MarkedPicture& request);

}  // namespace app
