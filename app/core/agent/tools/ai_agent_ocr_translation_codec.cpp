#include "app/core/agent/tools/ai_agent_ocr_translation_codec.h"

#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

[[noreturn]] void invalid(const char* message) {
  throw AiAgentToolFailure(QStringLiteral("invalidArguments"), QString::fromUtf8(message));
}

AiAgentToolResult fromAnswer(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, AiAgentWindowAnswer answer,
                             const Json& extra) {
  answer = mapOrBadResponse(std::move(answer));
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = answer.ok == true;
  Json data = answer.answer;
  for (const auto& [key, value] : extra.items()) data[key] = value;
  data["response"] = answer.answer;
  if (!result.ok) {
    result.code = answer.code.value_or(QStringLiteral("serviceRejected"));
    result.error = answer.error ? answer.error : answer.message;
  }
  result.data = std::move(data);
  result.durationMs = stopwatch.elapsed();
  return result;
}

}  // namespace

QCoro::Task<AiAgentWindowAnswer> AiAgentOcrServiceAdapter::recognize(QString imagePath, QString pipelineId, QString requestId) {
  co_return decodeAiAgentWindowAnswer(co_await recognize_(std::move(imagePath), std::move(pipelineId), std::move(requestId)));
}

QCoro::Task<AiAgentWindowAnswer> AiAgentVisualOcrServiceAdapter::recognize(QString imagePath, QString pipelineId,
                                                                           QString requestId) {
  co_return co_await recognize_(std::move(imagePath), std::move(pipelineId), std::move(requestId));
}

QCoro::Task<AiAgentWindowAnswer> AiAgentTranslationServiceAdapter::translate(QString text, QString source, QString target,
                                                                             std::optional<QString> modelId,
                                                                             std::optional<QString> profile, QString requestId) {
  co_return decodeAiAgentWindowAnswer(co_await translate_(std::move(text), std::move(source), std::move(target),
                                                          std::move(modelId), std::move(profile), std::move(requestId)));
}

QCoro::Task<AiAgentWindowAnswer> AiAgentVisualTranslationServiceAdapter::translate(QString text, std::optional<QString> imagePath,
                                                                                   QString source, QString target,
                                                                                   std::optional<QString> modelId,
                                                                                   std::optional<QString> profile,
                                                                                   QString requestId) {
  co_return co_await translate_(std::move(text), std::move(imagePath), std::move(source), std::move(target),
                                std::move(modelId), std::move(profile), std::move(requestId));
}

AiAgentOcrArguments decodeOcrArguments(const Json& arguments) {
  const auto imagePath = common::trimmedText(arguments, "imagePath");
  if (!imagePath) invalid("imagePath 不能为空");
  return {*imagePath, common::trimmedText(arguments, "pipelineId").value_or(QStringLiteral("default"))};
}

AiAgentTranslationArguments decodeTranslationArguments(const Json& arguments, bool visual) {
  const auto text = common::trimmedText(arguments, "text");
  const auto target = common::trimmedText(arguments, "target");
  if (!text) invalid("text 不能为空");
  if (!target) invalid("target 不能为空");
  if (isAutomaticLanguage(*target)) invalid("翻译目标语言不能是自动检测");
  AiAgentTranslationArguments decoded;
  decoded.text = *text;
  decoded.target = *target;
  decoded.source = common::trimmedText(arguments, "source").value_or(QStringLiteral("auto"));
  decoded.modelId = common::trimmedText(arguments, "modelId");
  decoded.profile = common::trimmedText(arguments, "profile");
  if (visual) decoded.imagePath = common::trimmedText(arguments, "imagePath");
  return decoded;
}

AiAgentToolResult ocrResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, AiAgentWindowAnswer answer,
                            const AiAgentOcrArguments& arguments, const QString& requestId, bool visual) {
  Json extra = {{"imagePath", arguments.imagePath.toStdString()},
                {"pipelineId", arguments.pipelineId.toStdString()},
                {"requestId", requestId.toStdString()}};
  if (visual) extra["visual"] = true;
  return fromAnswer(call, stopwatch, std::move(answer), extra);
}

AiAgentToolResult translationResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, AiAgentWindowAnswer answer,
                                    const AiAgentTranslationArguments& arguments, const QString& requestId, bool visual) {
  Json extra = {{"source", arguments.source.toStdString()},
                {"target", arguments.target.toStdString()},
                {"requestId", requestId.toStdString()}};
  if (visual) extra["visual"] = true;
  return fromAnswer(call, stopwatch, std::move(answer), extra);
}

}  // namespace app
