#include "app/core/ai/gateway/ai_responses_wire.h"

#include <QStringList>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_reply_wire.h"
#include "common/json_fields.h"

namespace app::ai {
namespace {

using common::Json;

std::string utf8(const QString& text) { return text.toStdString(); }

Json inputText(const QString& text) { return Json::object({{"type", "input_text"}, {"text", utf8(text)}}); }

void appendItems(Json& input, const AiGatewayMessage& message, const AiMessageAttachments& files) {
  if (!message.toolCalls.empty()) {
    for (const AiAgentToolCall& call : message.toolCalls)
      input.push_back(Json::object({{"type", "function_call"},
                                    {"call_id", utf8(call.id)},
                                    {"name", utf8(aiAgentToolWireName(call.name))},
                                    {"arguments", common::writeJson(call.arguments)}}));
    return;
  }
  if (message.role == QLatin1String("tool")) {
    input.push_back(Json::object({{"type", "function_call_output"},
                                  {"call_id", utf8(message.toolUseId.value_or(QString()))},
                                  {"output", utf8(message.content)}}));
    return;
  }
  Json parts = Json::array();
  const QString text = contentWithImageReferences(message.content, files.images.size());
  if (!text.isEmpty()) parts.push_back(inputText(text));
  for (const QString& block : textAttachmentBlocks(message.content, files.texts)) parts.push_back(inputText(block));
  for (const AiImagePart& image : files.images)
    parts.push_back(Json::object({{"type", "input_image"}, {"image_url", utf8(image.dataUrl())}}));
  input.push_back(Json::object({{"role", utf8(message.role)}, {"content", std::move(parts)}}));
}

}  // namespace

Json buildResponsesBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments) {
  Json input = Json::array();
  input.push_back(Json::object({{"role", "system"}, {"content", Json::array({inputText(request.systemPrompt)})}}));
  for (std::size_t i = 0; i < request.messages.size(); ++i) appendItems(input, request.messages[i], attachments.at(i));
  Json body = Json::object();
  body["model"] = utf8(request.model.id);
  body["input"] = std::move(input);
  body["max_output_tokens"] = maxOutputTokens(request);
  body["store"] = false;
  if (!request.tools.empty()) {
    Json tools = Json::array();
    for (const AiToolWireDefinition& tool : request.tools)
      tools.push_back(Json::object({{"type", "function"},
                                    {"name", utf8(aiAgentToolWireName(tool.name))},
                                    {"description", utf8(tool.description)},
                                    {"parameters", tool.parameters},
                                    {"strict", false}}));
    body["tools"] = std::move(tools);
  }
  return body;
}

AiGatewayResponse parseResponses(const Json& reply, std::int64_t elapsedMs) {
  std::vector<QString> textParts;
  std::vector<QString> reasoningParts;
  AiGatewayResponse response;
  if (const Json* outputText = common::memberOf(reply, "output_text"); outputText && outputText->is_string()) {
    const QString text = replyText(outputText).trimmed();
    if (!text.isEmpty()) textParts.push_back(text);
  }
  if (const Json* output = common::memberOf(reply, "output"); output && output->is_array()) {
    for (const Json& item : *output) {
      if (!item.is_object()) continue;
      const QString type = replyText(common::memberOf(item, "type"));
      if (type == QLatin1String("function_call")) {
        const Json* callId = common::memberOf(item, "call_id");
        const Json* id = callId && !callId->is_null() ? callId : common::memberOf(item, "id");
        AiAgentToolCall call =
            AiAgentToolCall::fromParts(id, common::memberOf(item, "name"), common::memberOf(item, "arguments"));
        if (!call.id.isEmpty() && !call.name.isEmpty()) response.toolCalls.push_back(std::move(call));
        continue;
      }
      const QString text = textContent(common::memberOf(item, "content"));
      if (text.isEmpty()) continue;
      (type == QLatin1String("reasoning") ? reasoningParts : textParts).push_back(text);
    }
  }
  QStringList texts(textParts.begin(), textParts.end());
  response.content = texts.join(QStringLiteral("\n\n")).trimmed();
  if (response.content.isEmpty() && response.toolCalls.empty())
    throw AiGatewayFailure(AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true);
  response.reasoning = joinReasoning(reasoningParts, false);
  response.thinkingCount = static_cast<int>(reasoningParts.size());
  response.elapsedMs = elapsedMs;
  if (const Json* usage = common::memberOf(reply, "usage"); usage && usage->is_object()) {
    const auto either = [&](const char* first, const char* second) {
      auto value = nullableInt(common::memberOf(*usage, first));
      return value ? value : nullableInt(common::memberOf(*usage, second));
    };
    response.promptTokens = either("input_tokens", "prompt_tokens");
    response.completionTokens = either("output_tokens", "completion_tokens");
  }
  return response;
}

}  // namespace app::ai
