#pragma once

#include <QString>

#include "common/cancel_token.h"
#include "common/json.h"

namespace app {

// Draws mosaic, blur, opaque masks and rectangle outlines into a copy of an image file, saved as
// a new PNG; stateless. Mosaic, blur and rectangles are marks drawn by the annotation editor's own
// mark painter; every operation reads the untouched source, a later one wins where they overlap.
class ImageFileAgentAnnotationService {
 public:
  // {"ok": true, "path", "width", "height", "operations"} or {"ok": false, "code", "error"} (with
  // "operationIndex" for a bad operation); nothing is written on a refusal or after a stop. Throws
  // when the output cannot be written. Blocking: for a worker thread.
  common::Json annotate(const QString& imagePath, const common::Json& operations, const QString& outputPath,
                        bool overwrite, const common::CancelToken& cancellation = {}) const;
};

}  // namespace app
