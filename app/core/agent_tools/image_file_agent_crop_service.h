#pragma once

#include <QString>

#include <cstdint>

#include "common/json.h"

namespace app {

// Cuts a pixel rectangle out of an image file into a new PNG; stateless.
class ImageFileAgentCropService {
 public:
  // {"ok": true, "path", "width", "height", "x", "y"} or {"ok": false, "code", "error"}; every
  // refusal comes before anything is written. Throws when the output cannot be written.
  common::Json crop(const QString& imagePath, std::int64_t x, std::int64_t y, std::int64_t width,
                    std::int64_t height, const QString& outputPath, bool overwrite) const;
};

}  // namespace app
