#include "app/core/agent/tools/ai_agent_ocr_translation_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_ocr_translation_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

namespace {

using common::Json;

AiAgentToolResult invalid(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const AiAgentToolFailure& failure) {
  AiAgentToolResult result = invalidToolArguments(call, failure.message());
  result.durationMs = stopwatch.elapsed();
  return result;
}

Json ocrParameters(const char* pathDescription) {
  return objectSchema(Json::object({{"imagePath", schemaOf("string", pathDescription)},
                                    {"pipelineId", schemaOf("string", "可选 OCR 流水线；省略时使用当前默认流水线。")}}),
                      Json::array({"imagePath"}), true);
}

Json translationParameters(bool visual) {
  Json properties = Json::object({{"text", schemaOf("string", "待翻译文本。")}});
  if (visual) properties["imagePath"] = schemaOf("string", "可选原图绝对路径，用于翻译窗口左侧图片预览。");
  properties["source"] = schemaOf("string", visual ? "源语言；可填写 auto 让界面自动检测。" : "源语言；可填写 auto 让接口自动检测。");
  properties["target"] = schemaOf("string", "目标语言，不能填写 auto。");
  properties["modelId"] = schemaOf("string", visual ? "可选翻译模型 ID；省略时使用当前界面配置。" : "可选翻译模型 ID；省略时使用当前配置。");
  properties["profile"] = schemaOf("string");
  return objectSchema(std::move(properties), Json::array({"text", "target"}), true);
}

// One OCR request: the plain and the visual service differ only in their call and codes.
class OcrExecutor final : public AiAgentToolExecutor {
 public:
  using Recognize = std::function<QCoro::Task<AiAgentWindowAnswer>(QString, QString, QString)>;
  OcrExecutor(Recognize recognize, bool visual) : recognize_(std::move(recognize)), visual_(visual) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentOcrArguments arguments;
    try {
      arguments = decodeOcrArguments(call.arguments);
    } catch (const AiAgentToolFailure& failure) {
      co_return invalid(call, stopwatch, failure);
    }
    const QString requestId = agentRequestId("ocr");
    AiAgentWindowAnswer answer;
    try {
      answer = co_await recognize_(arguments.imagePath, arguments.pipelineId, requestId);
    } catch (...) {
      co_return serviceFailure(call, stopwatch, visual_ ? "visualOcrFailed" : "ocrServiceFailed", std::current_exception());
    }
    co_return ocrResult(call, stopwatch, std::move(answer), arguments, requestId, visual_);
  }

 private:
  Recognize recognize_;
  bool visual_;
};

class TranslationExecutor final : public AiAgentToolExecutor {
 public:
  using Translate = std::function<QCoro::Task<AiAgentWindowAnswer>(AiAgentTranslationArguments, QString)>;
  TranslationExecutor(Translate translate, bool visual) : translate_(std::move(translate)), visual_(visual) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentTranslationArguments arguments;
    try {
      arguments = decodeTranslationArguments(call.arguments, visual_);
    } catch (const AiAgentToolFailure& failure) {
      co_return invalid(call, stopwatch, failure);
    }
    const QString requestId = agentRequestId("translation");
    AiAgentWindowAnswer answer;
    try {
      answer = co_await translate_(arguments, requestId);
    } catch (...) {
      co_return serviceFailure(call, stopwatch, visual_ ? "visualTranslationFailed" : "translationServiceFailed",
                               std::current_exception());
    }
    co_return translationResult(call, stopwatch, std::move(answer), arguments, requestId, visual_);
  }

 private:
  Translate translate_;
  bool visual_;
};

}  // namespace

bool isAutomaticLanguage(const QString& language) {
  const QString trimmed = language.trimmed();
  return trimmed.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 || trimmed == QStringLiteral("自动检测") ||
         trimmed == QStringLiteral("自动");
}

AiAgentToolDefinition AiAgentOcrTools::definition() {
  return {"ocr.recognize", "识别本机图片文件中的文字，返回原文和服务端失败码。", ocrParameters("待识别图片的本机绝对路径。"),
          AiAgentToolRisk::externalAction, AiAgentCapability::ocr};
}

void AiAgentOcrTools::registerOn(AiAgentToolRegistry& registry) const {
  const std::shared_ptr<AiAgentOcrService> service = service_;
  registry.registerTool(definition(), std::make_shared<OcrExecutor>(
                                          [service](QString path, QString pipeline, QString id) {
                                            return service->recognize(std::move(path), std::move(pipeline), std::move(id));
                                          },
                                          false));
}

AiAgentToolDefinition AiAgentVisualOcrTools::definition() {
  return {"ocr.recognize", "在现有 OCR 界面中可视化识别图片文字，返回原文和服务端失败码。",
          ocrParameters("待识别图片的本机绝对路径。"), AiAgentToolRisk::externalAction, AiAgentCapability::ocr};
}

void AiAgentVisualOcrTools::registerOn(AiAgentToolRegistry& registry) const {
  const std::shared_ptr<AiAgentVisualOcrService> service = service_;
  registry.registerTool(definition(), std::make_shared<OcrExecutor>(
                                          [service](QString path, QString pipeline, QString id) {
                                            return service->recognize(std::move(path), std::move(pipeline), std::move(id));
                                          },
                                          true));
}

AiAgentToolDefinition AiAgentTranslationTools::definition() {
  return {"translation.translate", "翻译文本；目标语言必须明确指定，返回译文和服务端失败码。", translationParameters(false),
          AiAgentToolRisk::externalAction, AiAgentCapability::translation};
}

void AiAgentTranslationTools::registerOn(AiAgentToolRegistry& registry) const {
  const std::shared_ptr<AiAgentTranslationService> service = service_;
  registry.registerTool(definition(), std::make_shared<TranslationExecutor>(
                                          [service](AiAgentTranslationArguments r, QString id) {
                                            return service->translate(r.text, r.source, r.target, r.modelId, r.profile,
                                                                      std::move(id));
                                          },
                                          false));
}

AiAgentToolDefinition AiAgentVisualTranslationTools::definition() {
  return {"translation.translate",
          "在现有翻译界面中可视化翻译文本，返回译文和服务端失败码。翻译图片的 OCR 原文时同时传入 imagePath，以保留左侧原图。",
          translationParameters(true), AiAgentToolRisk::externalAction, AiAgentCapability::translation};
}

void AiAgentVisualTranslationTools::registerOn(AiAgentToolRegistry& registry) const {
  const std::shared_ptr<AiAgentVisualTranslationService> service = service_;
  registry.registerTool(definition(), std::make_shared<TranslationExecutor>(
                                          [service](AiAgentTranslationArguments r, QString id) {
                                            return service->translate(r.text, r.imagePath, r.source, r.target, r.modelId,
                                                                      r.profile, std::move(id));
                                          },
                                          true));
}

}  // namespace app
