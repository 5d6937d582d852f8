#pragma once

#include <QString>

#include <cstdint>

#include "common/cancel_token.h"

namespace app {

// A crop written: the new PNG and the rectangle cut out of the source.
struct ImageCrop {
  QString path;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Cuts a pixel rectangle out of an image file into a new PNG; stateless.
class ImageFileAgentCropService {
 public:
  // The crop written. A refusal throws AiAgentToolFailure ("sourceNotFound", "invalidCrop",
  // "alreadyExists", "invalidImage", "cropOutOfBounds" or "cancelled"), always before anything is
  // written; other exceptions say the output could not be written. Blocking: for a worker thread.
  ImageCrop crop(const QString& imagePath, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                 const QString& outputPath, bool overwrite, const common::CancelToken& cancellation = {}) const;
};

}  // namespace app
