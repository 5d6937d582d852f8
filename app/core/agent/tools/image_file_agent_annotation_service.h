#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/cancel_token.h"

namespace app {

// One operation as the model gave it; checked when the image is drawn.
struct ImageOperation {
  std::optional<QString> type;  // the text as given
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> blockSize;  // mosaic
  std::optional<std::int64_t> radius;     // blur
  std::optional<std::int64_t> thickness;  // rectangle
  std::optional<QString> color;           // mask and rectangle, "#RRGGBB" or "#RRGGBBAA"
};

// An annotated image written: the new PNG, the source's size and how many operations it took.
struct ImageAnnotation {
  QString path;
  int width = 0;
  int height = 0;
  std::size_t operations = 0;
};

// Draws mosaic, blur, opaque masks and rectangle outlines into a copy of an image file, saved as
// a new PNG; stateless. Mosaic, blur and rectangles are marks drawn by the annotation editor's own
// mark painter; every operation reads the untouched source, a later one wins where they overlap.
class ImageFileAgentAnnotationService {
 public:
  // The image written. A refusal throws AiAgentToolFailure ("sourceNotFound", "alreadyExists",
  // "invalidImage", "cancelled", or "invalidOperation" with the operation's "operationIndex" in
  // its details); nothing is written on a refusal. Other exceptions say the output could not be
  // written. Blocking: for a worker thread.
  ImageAnnotation annotate(const QString& imagePath, const std::vector<ImageOperation>& operations, const QString& outputPath,
                           bool overwrite, const common::CancelToken& cancellation = {}) const;
};

}  // namespace app
