#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "common/clock.h"

namespace app {

// A selection in the displayed image's pixels mapped onto the source image through the base
// rectangle (where the displayed image lies on the source).
QRectF mapCropOntoSource(const QRectF& selection, const QRectF& base, double displayedWidth, double displayedHeight);

// Clamped into a W x H image: at least one pixel wide and high.
QRectF clampCropToImage(const QRectF& rect, double width, double height);

struct PictureCrop {
  std::optional<ToolInput> input;  // the crop as a new input
  QRectF rectOnOriginal;           // clamped, in source pixels
  QString error;                   // why there is no crop
};

// Cuts the clamped rectangle from the source file into "tolvane_<tool>_crop_<micros>.png" in the
// private temporary folder, created exclusively; the input's asset id is "<tool>-crop-<micros>".
// Runs on any thread.
PictureCrop cutPictureCrop(const QString& sourcePath, const QRectF& selection, std::optional<QRectF> base,
                           std::optional<double> displayedWidth, std::optional<double> displayedHeight,
                           const common::Clock& clock, const QString& tool);

struct StagedPicture {
  std::optional<ToolInput> input;  // the staged copy as a new input
  QString error;                   // why there is none
};

// A picked image copied into the private temporary folder, where the main window's OCR reads
// inputs from; the user's file is read once and never written. Runs on any thread.
StagedPicture stagePickedPicture(const QString& chosenPath, const common::Clock& clock);

// A pasted picture written as PNG into the private temporary folder, as a new uploaded input.
StagedPicture stagePastedPicture(const QImage& image, const common::Clock& clock);

}  // namespace app
