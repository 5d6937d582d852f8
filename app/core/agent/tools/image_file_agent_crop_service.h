#pragma once

#include <QString>

#include <cstdint>

#include "common/cancel_token.h"
#include "common/json.h"

namespace app {

// Cuts a pixel rectangle out of an image file into a new PNG; stateless.
class ImageFileAgentCropService {
 public:
  // {"ok": true, "path", "width", "height", "x", "y"} or {"ok": false, "code", "error"}; every
  // refusal, a stop included, comes before anything is written. Throws when the output cannot be
  // written. Blocking: for a worker thread.
  common::Json crop(const QString& imagePath, std::int64_t x, std::int64_t y, std::int64_t width,
                    std::int64_t height, const QString& outputPath, bool overwrite,
                    const common::CancelToken& cancellation = {}) const;
};

}  // namespace app
