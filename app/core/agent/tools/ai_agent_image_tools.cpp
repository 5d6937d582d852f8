#include "app/core/agent/tools/ai_agent_image_tools.h"

#include <QElapsedTimer>

#include <functional>

#include "common/background_work.h"
#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_image_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "app/core/agent/tools/ai_agent_workspace_paths.h"
#include "common/exception_text.h"

namespace app {

namespace {

using common::Json;

Json typed(const char* type) { return Json::object({{"type", type}}); }
Json bounded(std::int64_t minimum) { return Json::object({{"type", "integer"}, {"minimum", minimum}}); }
Json bounded(std::int64_t minimum, std::int64_t maximum) {
  return Json::object({{"type", "integer"}, {"minimum", minimum}, {"maximum", maximum}});
}

AiAgentToolResult serviceFailure(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const char* code) {
  auto failed = AiAgentToolResult::failure(call.id, call.name, QString::fromUtf8(code),
                                           common::exceptionText(std::current_exception()));
  failed.durationMs = stopwatch.elapsed();
  return failed;
}

// The output path: the given one made absolute, else a fresh one beside the source.
QString outputPathFor(const std::optional<QString>& given, const QString& source, const char* tag) {
  return given ? AiAgentWorkspacePaths::normalize(*given) : defaultImageOutputPath(source, QString::fromUtf8(tag));
}

// What one image tool does beyond what all of them do: read its arguments, do its work on the
// source picture into the output path, and report what came of it.
template <class Arguments, class Outcome>
struct ImageToolSteps {
  Arguments (*decode)(const Json&);
  const char* outputTag;    // names the output written beside the source when none is given
  const char* failureCode;  // of a failure the service throws
  std::function<Outcome(const Arguments&, const QString& source, const QString& output, const common::CancelToken&)> work;
  AiAgentToolResult (*result)(const AiAgentToolCall&, const QElapsedTimer&, const Outcome&);
};

// The work runs off the loop on the source made absolute; bad arguments, a refusal and a failure
// of the service become the call's failed result.
template <class Arguments, class Outcome>
QCoro::Task<AiAgentToolResult> runImageTool(AiAgentToolCall call, common::CancelToken cancellation,
                                            ImageToolSteps<Arguments, Outcome> steps) {
  Arguments arguments;
  try {
    arguments = steps.decode(call.arguments);
  } catch (const AiAgentToolFailure& failure) {
    co_return invalidToolArguments(call, failure.message());
  }
  const QString source = AiAgentWorkspacePaths::normalize(arguments.imagePath);
  QElapsedTimer stopwatch;
  stopwatch.start();
  try {
    auto job = [work = steps.work, source, arguments, output = outputPathFor(arguments.outputPath, source, steps.outputTag),
                cancellation] { return work(arguments, source, output, cancellation); };
    const Outcome outcome = co_await common::runInBackground(std::move(job));
    co_return steps.result(call, stopwatch, outcome);
  } catch (const AiAgentToolFailure& refusal) {
    co_return refusedToolResult(call, refusal, stopwatch.elapsed());
  } catch (...) {
    co_return serviceFailure(call, stopwatch, steps.failureCode);
  }
}

class CropExecutor final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    return runImageTool<AiAgentImageCropArguments, ImageCrop>(
        std::move(call), context.cancellation,
        {decodeImageCropArguments, "crop", "cropServiceFailed",
         [service = service_](const AiAgentImageCropArguments& a, const QString& source, const QString& output,
                              const common::CancelToken& cancellation) {
           return service.crop(source, a.x, a.y, a.width, a.height, output, a.overwrite, cancellation);
         },
         imageCropResult});
  }

 private:
  ImageFileAgentCropService service_;
};

class AnnotateExecutor final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    return runImageTool<AiAgentImageAnnotateArguments, ImageAnnotation>(
        std::move(call), context.cancellation,
        {decodeImageAnnotateArguments, "annotated", "annotationServiceFailed",
         [service = service_](const AiAgentImageAnnotateArguments& a, const QString& source, const QString& output,
                              const common::CancelToken& cancellation) {
           return service.annotate(source, a.operations, output, a.overwrite, cancellation);
         },
         imageAnnotationResult});
  }

 private:
  ImageFileAgentAnnotationService service_;
};

}  // namespace

AiAgentToolDefinition AiAgentImageTools::cropDefinition() {
  Json properties = Json::object(
      {{"imagePath", typed("string")},
       {"outputPath", Json::object({{"type", "string"}, {"description", "可选；省略时自动生成唯一的裁剪图片路径。"}})},
       {"overwrite", typed("boolean")},
       {"x", bounded(0)},
       {"y", bounded(0)},
       {"width", bounded(1)},
       {"height", bounded(1)}});
  return {"image.crop",
          "按原图像素坐标裁剪图片并保存；需要固定尺寸时必须传入精确的 width 和 height，例如 800×600。省略 outputPath 时自动生成唯一输出文件。",
          Json::object({{"type", "object"},
                        {"properties", std::move(properties)},
                        {"required", Json::array({"imagePath", "x", "y", "width", "height"})},
                        {"additionalProperties", false}}),
          AiAgentToolRisk::localWrite, AiAgentCapability::annotation};
}

AiAgentToolDefinition AiAgentImageTools::annotateDefinition() {
  Json type = Json::object(
      {{"type", "string"}, {"enum", Json::array({"mosaic", "pixelate", "blur", "mask", "redact", "rectangle", "rect"})}});
  Json operation = Json::object(
      {{"type", "object"},
       {"properties", Json::object({{"type", std::move(type)},
                                    {"x", typed("integer")},
                                    {"y", typed("integer")},
                                    {"width", bounded(1)},
                                    {"height", bounded(1)},
                                    {"blockSize", bounded(2, 64)},
                                    {"radius", bounded(1, 32)},
                                    {"color", Json::object({{"type", "string"}, {"description", "颜色值，例如 #000000 或 #000000FF。"}})},
                                    {"thickness", bounded(1)}})},
       {"required", Json::array({"type", "x", "y", "width", "height"})},
       {"additionalProperties", false}});
  Json properties = Json::object(
      {{"imagePath", typed("string")},
       {"outputPath",
        Json::object({{"type", "string"}, {"description", "可选；省略时自动生成与源图同目录的唯一 .annotated.png 文件。"}})},
       {"overwrite", typed("boolean")},
       {"operations",
        Json::object({{"type", "array"},
                      {"description",
                       "每项包含操作类型和矩形坐标；坐标单位为原图像素。支持 mosaic、pixelate、blur、mask、redact、rectangle、rect。mask/redact 可选 color（#RRGGBB 或 #RRGGBBAA）。"},
                      {"items", std::move(operation)}})}});
  return {"image.annotate",
          "使用批注编辑能力对图片执行马赛克、模糊、遮挡或矩形批注，并把结果保存到指定路径；省略 outputPath 时自动生成唯一的 .annotated.png 输出。矩形需要红色时传 color=\"#FF0000\"。",
          Json::object({{"type", "object"},
                        {"properties", std::move(properties)},
                        {"required", Json::array({"imagePath", "operations"})}}),
          AiAgentToolRisk::localWrite, AiAgentCapability::annotation};
}

void AiAgentImageTools::registerCropOn(AiAgentToolRegistry& registry) {
  registry.registerTool(cropDefinition(), std::make_shared<CropExecutor>());
}

void AiAgentImageTools::registerAnnotateOn(AiAgentToolRegistry& registry) {
  registry.registerTool(annotateDefinition(), std::make_shared<AnnotateExecutor>());
}

}  // namespace app
