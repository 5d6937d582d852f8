#include "app/core/agent/tools/ai_agent_image_codec.h"

#include <algorithm>

#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "common/clock.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

[[noreturn]] void invalid(const QString& message) { throw AiAgentToolFailure(QStringLiteral("invalidArguments"), message); }

ImageOperation operationOf(const Json& operation) {
  ImageOperation decoded;
  decoded.type = common::textOf(operation, "type");
  decoded.x = common::looseIntegerOf(operation, "x");
  decoded.y = common::looseIntegerOf(operation, "y");
  decoded.width = common::looseIntegerOf(operation, "width");
  decoded.height = common::looseIntegerOf(operation, "height");
  decoded.blockSize = common::looseIntegerOf(operation, "blockSize");
  decoded.radius = common::looseIntegerOf(operation, "radius");
  decoded.thickness = common::looseIntegerOf(operation, "thickness");
  decoded.color = common::textOf(operation, "color");
  return decoded;
}

AiAgentToolResult writtenImageResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const QString& path,
                                     std::int64_t width, std::int64_t height, Json data) {
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = true;
  if (!path.isEmpty()) {
    ToolInput image;
    image.assetId = QStringLiteral("agent-image-output-%1").arg(common::systemClock().wallMicros());
    image.kind = ToolInputKind::screenshot;
    image.path = path;
    image.revision = 1;
    image.width = width;
    image.height = height;
    result.attachments.push_back(std::move(image));
  }
  result.data = std::move(data);
  result.durationMs = stopwatch.elapsed();
  return result;
}

}  // namespace

AiAgentImageCropArguments decodeImageCropArguments(const Json& arguments) {
  const auto imagePath = common::trimmedText(arguments, "imagePath");
  const auto x = common::looseIntegerOf(arguments, "x"), y = common::looseIntegerOf(arguments, "y");
  const auto width = common::looseIntegerOf(arguments, "width"), height = common::looseIntegerOf(arguments, "height");
  if (!imagePath || !x || !y || !width || !height) invalid(QStringLiteral("imagePath、x、y、width 和 height 不能为空且必须是整数"));
  return {*imagePath, *x, *y, *width, *height, common::trimmedText(arguments, "outputPath"),
          common::isTrue(arguments, "overwrite")};
}

AiAgentImageAnnotateArguments decodeImageAnnotateArguments(const Json& arguments) {
  const auto imagePath = common::trimmedText(arguments, "imagePath");
  const auto operations = arguments.find("operations");
  if (!imagePath || operations == arguments.end() || !operations->is_array()) {
    invalid(QStringLiteral("imagePath 和 operations 不能为空"));
  }
  auto decoded = decodeImageOperations(*operations);
  if (!decoded) invalid(QStringLiteral("operations 必须是非空对象数组"));
  return {*imagePath, std::move(*decoded), common::trimmedText(arguments, "outputPath"), common::isTrue(arguments, "overwrite")};
}

std::optional<std::vector<ImageOperation>> decodeImageOperations(const Json& list) {
  if (!list.is_array() || list.empty() || !std::all_of(list.begin(), list.end(), [](const Json& o) { return o.is_object(); })) {
    return std::nullopt;
  }
  std::vector<ImageOperation> operations;
  for (const Json& operation : list) operations.push_back(operationOf(operation));
  return operations;
}

Json encodeImageCrop(const ImageCrop& crop) {
  return Json::object({{"ok", true},
                       {"path", crop.path.toStdString()},
                       {"width", crop.width},
                       {"height", crop.height},
                       {"x", crop.x},
                       {"y", crop.y}});
}

Json encodeImageAnnotation(const ImageAnnotation& annotation) {
  return Json::object({{"ok", true},
                       {"path", annotation.path.toStdString()},
                       {"width", annotation.width},
                       {"height", annotation.height},
                       {"operations", annotation.operations}});
}

AiAgentToolResult imageCropResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const ImageCrop& crop) {
  return writtenImageResult(call, stopwatch, crop.path, crop.width, crop.height, encodeImageCrop(crop));
}

AiAgentToolResult imageAnnotationResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                        const ImageAnnotation& annotation) {
  return writtenImageResult(call, stopwatch, annotation.path, annotation.width, annotation.height,
                            encodeImageAnnotation(annotation));
}

}  // namespace app
