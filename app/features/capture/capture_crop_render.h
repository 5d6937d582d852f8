#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"
#include "app/core/capture/capture_image_mapping.h"

namespace app {

// The selection with its marks painted, at the crop's pixel size (one output pixel is one
// desktop pixel), with the sticky pictures the screen showed; safe on a worker thread. Throws
// CaptureError "标注截图编码失败" when there is no memory for it.
QImage renderAnnotatedCrop(const CaptureImageMapping& mapping, const QList<Mark>& marks, const QRectF& selection,
                           const QImage& sourceImage, const StickyPictures& stickyPictures = {});
// The same encoded as PNG. Throws CaptureError "标注截图编码失败" when nothing could be encoded.
QByteArray renderAnnotatedCropPng(const CaptureImageMapping& mapping, const QList<Mark>& marks, const QRectF& selection,
                                  const QImage& sourceImage, const StickyPictures& stickyPictures = {});

// A mark moved from page units into the pixels of the crop at `crop`: rectangle, stroke points and
// the style's sizes scale with the mapping, so the mark lies where it was drawn on the image.
Mark markInCropPixels(const Mark& mark, const CaptureImageMapping& mapping, const CapturePixelRect& crop);
// The capture's marks in crop pixels, in the marks' order.
QList<Mark> marksInCropPixels(const QList<Mark>& marks, const CaptureImageMapping& mapping, const CapturePixelRect& crop);

}  // namespace app
