#include "app/core/ai/gateway/ai_messages_wire.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_provider_kinds.h"
#include "app/core/ai/gateway/ai_reply_wire.h"
#include "common/json_fields.h"

namespace app::ai {
namespace {

using common::Json;

std::string utf8(const QString& text) { return text.toStdString(); }

Json textBlock(const QString& text) { return Json::object({{"type", "text"}, {"text", utf8(text)}}); }

Json message(const AiGatewayMessage& message, const AiMessageAttachments& files) {
  if (message.role == QLatin1String("tool"))
    return Json::object({{"role", "user"},
                         {"content", Json::array({Json::object({{"type", "tool_result"},
                                                                {"tool_use_id", utf8(message.toolUseId.value_or(QString()))},
                                                                {"content", utf8(message.content)}})})}});
  Json blocks = Json::array();
  for (const AiAgentToolCall& call : message.toolCalls)
    blocks.push_back(Json::object({{"type", "tool_use"},
                                   {"id", utf8(call.id)},
                                   {"name", utf8(aiAgentToolWireName(call.name))},
                                   {"input", call.arguments}}));
  const QString text = contentWithImageReferences(message.content, files.images.size());
  if (!text.isEmpty()) blocks.push_back(textBlock(text));
  for (const QString& block : textAttachmentBlocks(message.content, files.texts)) blocks.push_back(textBlock(block));
  for (const AiImagePart& image : files.images)
    blocks.push_back(Json::object({{"type", "image"},
                                   {"source", Json::object({{"type", "base64"},
                                                            {"media_type", utf8(image.mediaType)},
                                                            {"data", image.base64.toStdString()}})}}));
  return Json::object({{"role", message.role == QLatin1String("assistant") ? "assistant" : "user"},
                       {"content", std::move(blocks)}});
}

}  // namespace

Json buildMessagesBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments) {
  Json messages = Json::array();
  for (std::size_t i = 0; i < request.messages.size(); ++i) messages.push_back(message(request.messages[i], attachments.at(i)));
  const int maxTokens = maxOutputTokens(request);
  Json body = Json::object();
  body["model"] = utf8(request.model.id);
  body["system"] = utf8(request.systemPrompt);
  body["messages"] = std::move(messages);
  body["max_tokens"] = maxTokens;
  if (!request.tools.empty()) {
    Json tools = Json::array();
    for (const AiToolWireDefinition& tool : request.tools)
      tools.push_back(Json::object({{"name", utf8(aiAgentToolWireName(tool.name))},
                                    {"description", utf8(tool.description)},
                                    {"input_schema", tool.parameters}}));
    body["tools"] = std::move(tools);
  }
  if (request.thinkingMode != AiThinkingMode::disabled)
    body["thinking"] = Json::object({{"type", "enabled"}, {"budget_tokens", std::clamp(maxTokens / 2, 1024, 64000)}});
  return body;
}

AiGatewayResponse parseMessages(const Json& reply, std::int64_t elapsedMs) {
  std::vector<QString> textParts;
  std::vector<QString> reasoningParts;
  AiGatewayResponse response;
  if (const Json* content = common::memberOf(reply, "content"); content && content->is_array()) {
    for (const Json& block : *content) {
      if (!block.is_object()) continue;
      const QString type = replyText(common::memberOf(block, "type"));
      if (type == QLatin1String("tool_use")) {
        AiAgentToolCall call = AiAgentToolCall::fromParts(common::memberOf(block, "id"), common::memberOf(block, "name"),
                                                          common::memberOf(block, "input"));
        if (!call.id.isEmpty() && !call.name.isEmpty()) response.toolCalls.push_back(std::move(call));
        continue;
      }
      const Json* textMember = common::memberOf(block, "text");
      const QString text =
          replyText(textMember && !textMember->is_null() ? textMember : common::memberOf(block, "thinking")).trimmed();
      if (text.isEmpty()) continue;
      if (type == QLatin1String("thinking")) reasoningParts.push_back(text);
      else if (type == QLatin1String("text")) textParts.push_back(text);
    }
  }
  if (textParts.empty() && response.toolCalls.empty())
    throw AiGatewayFailure(AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true);
  response.content = QStringList(textParts.begin(), textParts.end()).join(QStringLiteral("\n\n"));
  response.reasoning = joinReasoning(reasoningParts, false);
  response.thinkingCount = static_cast<int>(reasoningParts.size());
  response.elapsedMs = elapsedMs;
  if (const Json* usage = common::memberOf(reply, "usage"); usage && usage->is_object()) {
    response.promptTokens = nullableInt(common::memberOf(*usage, "input_tokens"));
    response.completionTokens = nullableInt(common::memberOf(*usage, "output_tokens"));
  }
  return response;
}

void checkMiniMaxMessagesRequest(const AiGatewayRequest& request) {
  if (!isMiniMaxProvider(request.provider)) return;
  static const QRegularExpression separators(QStringLiteral("[\\s_]+"));
  QString model = request.model.id.toLower();
  model.replace(separators, QStringLiteral("-"));
  if (!model.contains(QLatin1String("minimax-m2")))
    throw AiGatewayFailure(AiFailureCode::unsupportedInput, QStringLiteral("当前 MiniMax Anthropic 接口不支持该模型，请改用 Chat Completions"), false);
  for (const AiGatewayMessage& message : request.messages)
    if (std::any_of(message.attachments.begin(), message.attachments.end(), isImageAttachment))
      throw AiGatewayFailure(AiFailureCode::unsupportedInput, QStringLiteral("当前 MiniMax Anthropic 接口不支持图片，请改用 Chat Completions"), false);
}

}  // namespace app::ai
