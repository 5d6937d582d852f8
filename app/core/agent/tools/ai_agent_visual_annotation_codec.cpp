#include "app/core/agent/tools/ai_agent_visual_annotation_codec.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "app/core/agent/tools/ai_agent_visual_tool_support.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "common/clock.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;


}  // namespace

QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::open(QString imagePath) {
  co_return decodeAiAgentWindowAnswer(co_await f_.open(std::move(imagePath)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::inspect() {
  co_return decodeAiAgentWindowAnswer(co_await f_.inspect());
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::openHistory(QString recordId) {
  co_return decodeAiAgentWindowAnswer(co_await f_.openHistory(std::move(recordId)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::addMark(AiAgentAnnotationEdit edit) {
  co_return decodeAiAgentWindowAnswer(co_await f_.addMark(std::move(edit.arguments)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::setSequence(AiAgentAnnotationEdit edit) {
  co_return decodeAiAgentWindowAnswer(co_await f_.setSequence(std::move(edit.arguments)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::updateText(AiAgentAnnotationEdit edit) {
  co_return decodeAiAgentWindowAnswer(co_await f_.updateText(std::move(edit.arguments)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::saveHistory(QString imagePath) {
  co_return decodeAiAgentWindowAnswer(co_await f_.saveHistory(std::move(imagePath)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::selectTool(QString tool) {
  co_return decodeAiAgentWindowAnswer(co_await f_.selectTool(std::move(tool)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::setColor(QString color) {
  co_return decodeAiAgentWindowAnswer(co_await f_.setColor(std::move(color)));
}
QCoro::Task<AiAgentWindowAnswer> AiAgentVisualAnnotationServiceAdapter::exportImage(std::optional<QString> outputPath,
                                                                                   bool overwrite) {
  co_return decodeAiAgentWindowAnswer(co_await f_.exportImage(std::move(outputPath), overwrite));
}

std::optional<QString> missingAnnotationText(const Json& arguments, const std::vector<const char*>& keys, const char* message) {
  for (const char* key : keys) {
    if (!common::trimmedText(arguments, key)) return QString::fromUtf8(message);
  }
  return std::nullopt;
}

std::optional<QString> checkAnnotationMark(const Json& arguments) {
  const auto type = arguments.find("type");
  const bool knownType =
      type != arguments.end() && type->is_string() &&
      std::ranges::any_of(kAnnotationMarkTypes, [&](const char* name) { return type->get<std::string>() == name; });
  if (!common::trimmedText(arguments, "imagePath") || !knownType)
    return QStringLiteral("需要原图 imagePath 和有效的原生批注类型");
  for (const char* key : {"x", "y", "width", "height"}) {
    const auto value = arguments.find(key);
    const bool numeric = value != arguments.end() && value->is_number() && std::isfinite(value->get<double>());
    const bool origin = key[1] == '\0';  // "x" and "y" may be 0, sizes must be above it
    if (!numeric || (origin ? value->get<double>() < 0 : value->get<double>() <= 0)) {
      return QStringLiteral("批注坐标或尺寸无效：") + QString::fromUtf8(key);
    }
  }
  static const QRegularExpression sixDigits(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  if (const auto color = arguments.find("color"); color != arguments.end()) {
    if (!color->is_string() || !sixDigits.match(QString::fromStdString(color->get<std::string>())).hasMatch()) {
      return QStringLiteral("颜色必须是 #RRGGBB");
    }
  }
  return std::nullopt;
}

std::optional<QString> checkAnnotationTextUpdate(const Json& arguments) {
  const auto text = arguments.find("text");
  const bool textOk = text != arguments.end() && text->is_string() &&
                      QString::fromStdString(text->get<std::string>()).size() <= kAnnotationMaxTextLength;
  if (!common::trimmedText(arguments, "imagePath") || !common::trimmedText(arguments, "markId") || !textOk) {
    return QStringLiteral("需要原图 imagePath、已有文本 markId 和不超过10000字符的 text");
  }
  return std::nullopt;
}

AiAgentAnnotationArguments decodeAnnotationArguments(const Json& arguments) {
  return {common::trimmedText(arguments, "imagePath").value_or(QString()),
          common::trimmedText(arguments, "recordId").value_or(QString()),
          common::trimmedText(arguments, "tool").value_or(QString()),
          common::trimmedText(arguments, "color").value_or(QString()),
          common::trimmedText(arguments, "outputPath"),
          common::isTrue(arguments, "overwrite")};
}

AiAgentAnnotationEdit annotationEdit(const Json& arguments) { return {arguments}; }

AiAgentToolResult editorAnswerResult(const AiAgentToolCall& call, AiAgentWindowAnswer answer, bool needsImage) {
  answer = mapOrBadResponse(std::move(answer));
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  const bool accepted = answer.ok != false;
  if (accepted && answer.path) {
    const QString assetId = QStringLiteral("agent-visual-annotation-%1").arg(common::systemClock().wallMicros());
    result.attachments.push_back(screenshotAttachment(assetId, *answer.path, answer.width, answer.height));
  }
  result.ok = accepted && (!needsImage || !result.attachments.empty());
  if (!result.ok) {
    result.code = answer.code.value_or(QStringLiteral("visualAnnotationResultMissing"));
    result.error = answer.error.value_or(QStringLiteral("可视化批注操作没有返回有效结果"));
  }
  result.data = std::move(answer.answer);
  return result;
}

}  // namespace app
