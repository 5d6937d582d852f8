#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "app/core/foundation/values/tool_input.h"

namespace app {

// Cuts `pixels` out of `image` and writes it as a new private "tolvane_ai_crop_….png" (into
// `folder` when given). Gives the draft attachment that replaces the cropped one; throws when
// the image cannot be encoded or written, leaving no file.
ToolInput writeDraftImageCrop(const QImage& image, const QRect& pixels, const QString& folder, qint64 nowMicros);

}  // namespace app
