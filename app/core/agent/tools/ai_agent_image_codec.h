#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "app/core/agent/tools/image_file_agent_annotation_service.h"
#include "app/core/agent/tools/image_file_agent_crop_service.h"
#include "common/json.h"

namespace app {

// image.crop's and image.annotate's arguments and answers; the operations are shared with the
// annotation steps of batches.

struct AiAgentImageCropArguments {
  QString imagePath;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<QString> outputPath;
  bool overwrite = false;
};

struct AiAgentImageAnnotateArguments {
  QString imagePath;
  std::vector<ImageOperation> operations;
  std::optional<QString> outputPath;
  bool overwrite = false;
};

// The arguments read, or an AiAgentToolFailure "invalidArguments" with the text the model is told.
AiAgentImageCropArguments decodeImageCropArguments(const common::Json& arguments);
AiAgentImageAnnotateArguments decodeImageAnnotateArguments(const common::Json& arguments);
// The operations of a list; none when it is empty or holds anything but maps.
std::optional<std::vector<ImageOperation>> decodeImageOperations(const common::Json& list);

// {"ok": true, "path", "width", "height", "x", "y"} and {"ok": true, "path", "width", "height", "operations"}.
common::Json encodeImageCrop(const ImageCrop& crop);
common::Json encodeImageAnnotation(const ImageAnnotation& annotation);

// The written image as the result: the answer as data, the PNG as the one attachment.
AiAgentToolResult imageCropResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const ImageCrop& crop);
AiAgentToolResult imageAnnotationResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                        const ImageAnnotation& annotation);

}  // namespace app
