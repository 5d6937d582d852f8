#include "app/core/ai/gateway/ai_chat_completions_wire.h"

#include <QRegularExpression>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_provider_kinds.h"
#include "app/core/ai/gateway/ai_reply_wire.h"
#include "common/json_fields.h"

namespace app::ai {
namespace {

using common::Json;

std::string utf8(const QString& text) { return text.toStdString(); }

Json contentValue(const QString& content, const std::vector<QString>& texts, const std::vector<AiImagePart>& images) {
  if (texts.empty() && images.empty()) return utf8(content);
  Json parts = Json::array();
  const QString text = contentWithImageReferences(content, images.size());
  if (!text.isEmpty()) parts.push_back(Json::object({{"type", "text"}, {"text", utf8(text)}}));
  for (const QString& block : textAttachmentBlocks(content, texts))
    parts.push_back(Json::object({{"type", "text"}, {"text", utf8(block)}}));
  for (const AiImagePart& image : images)
    parts.push_back(Json::object({{"type", "image_url"}, {"image_url", Json::object({{"url", utf8(image.dataUrl())}})}}));
  return parts;
}

Json chatMessage(const AiGatewayMessage& message, const std::vector<QString>& texts, const std::vector<AiImagePart>& images,
                 bool includeReasoning) {
  Json out = Json::object();
  if (!message.toolCalls.empty()) {
    out["role"] = "assistant";
    out["content"] = message.content.isEmpty() ? Json() : Json(utf8(message.content));
    if (includeReasoning) out["reasoning_content"] = utf8(message.reasoning.value_or(QString()));
    Json calls = Json::array();
    for (const AiAgentToolCall& call : message.toolCalls)
      calls.push_back(Json::object({{"id", utf8(call.id)},
                                    {"type", "function"},
                                    {"function", Json::object({{"name", utf8(aiAgentToolWireName(call.name))},
                                                               {"arguments", common::writeJson(call.arguments)}})}}));
    out["tool_calls"] = std::move(calls);
    return out;
  }
  if (message.role == QLatin1String("tool")) {
    out["role"] = "tool";
    out["tool_call_id"] = utf8(message.toolUseId.value_or(QString()));
    out["name"] = utf8(aiAgentToolWireName(message.toolName.value_or(QString())));
    out["content"] = utf8(message.content);
    return out;
  }
  out["role"] = utf8(message.role);
  out["content"] = contentValue(message.content, texts, images);
  if (includeReasoning && message.role == QLatin1String("assistant"))
    out["reasoning_content"] = utf8(message.reasoning.value_or(QString()));
  return out;
}

// Removes every <think>…</think> block from the text and gives the inner texts.
QString extractThinking(QString& text) {
  static const QRegularExpression block(QStringLiteral("<think>([\\s\\S]*?)</think>"),
                                        QRegularExpression::CaseInsensitiveOption);
  QStringList inner;
  auto it = block.globalMatch(text);
  while (it.hasNext()) {
    const QString part = it.next().captured(1).trimmed();
    if (!part.isEmpty()) inner << part;
  }
  text.remove(block);
  return inner.join(QStringLiteral("\n\n"));
}

}  // namespace

Json buildChatCompletionsBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments,
                              bool streaming) {
  const bool deepSeek = isDeepSeekProvider(request.provider);
  const bool includeReasoning = deepSeek && !request.tools.empty();
  Json messages = Json::array();
  messages.push_back(Json::object({{"role", "system"}, {"content", utf8(request.systemPrompt)}}));
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    const AiGatewayMessage& message = request.messages[i];
    const AiMessageAttachments& files = attachments.at(i);
    if (message.role == QLatin1String("assistant") && message.toolCalls.empty() && !files.images.empty()) {
      // Result images of an earlier reply go back as a user message of their own.
      AiGatewayMessage reply = message;
      if (reply.content.isEmpty()) reply.content = QStringLiteral("已返回图片。");
      messages.push_back(chatMessage(reply, files.texts, {}, includeReasoning));
      AiGatewayMessage images;
      images.role = QStringLiteral("user");
      images.content = QStringLiteral("以下图片来自上一条助手回复，仅作为对话中的结果图片上下文。");
      messages.push_back(chatMessage(images, {}, files.images, includeReasoning));
      continue;
    }
    messages.push_back(chatMessage(message, files.texts, files.images, includeReasoning));
  }
  Json body = Json::object();
  body["model"] = utf8(request.model.id);
  body["messages"] = std::move(messages);
  body["max_tokens"] = maxOutputTokens(request);
  if (!request.tools.empty()) {
    Json tools = Json::array();
    for (const AiToolWireDefinition& tool : request.tools) tools.push_back(tool.toJson());
    body["tools"] = std::move(tools);
  }
  if (streaming) {
    body["stream"] = true;
    body["stream_options"] = Json::object({{"include_usage", true}});
  }
  if (request.thinkingMode == AiThinkingMode::enabled && supportsReasoningSplit(request.provider, request.model.id))
    body["reasoning_split"] = true;
  if (deepSeek) {
    body["thinking"] = Json::object({{"type", request.thinkingMode == AiThinkingMode::disabled ? "disabled" : "enabled"}});
    if (request.thinkingMode != AiThinkingMode::disabled)
      body["reasoning_effort"] = request.thinkingMode == AiThinkingMode::adaptive ? "low" : "high";
  }
  return body;
}

std::vector<AiAgentToolCall> chatToolCalls(const Json* value) {
  std::vector<AiAgentToolCall> calls;
  if (!value || !value->is_array()) return calls;
  for (const Json& element : *value) {
    if (!element.is_object()) continue;
    const Json* functionMember = common::memberOf(element, "function");
    static const Json kNoFunction = Json::object();
    const Json& function = functionMember && functionMember->is_object() ? *functionMember : kNoFunction;
    // The preferred member unless it is missing or null, else the other one; pointed to, not copied.
    const auto pick = [](const Json* preferred, const Json* other) { return preferred ? preferred : other; };
    AiAgentToolCall call = AiAgentToolCall::fromParts(
        pick(common::givenMemberOf(element, "id"), common::memberOf(function, "id")),
        pick(common::givenMemberOf(function, "name"), common::memberOf(element, "name")),
        pick(common::givenMemberOf(function, "arguments"), common::memberOf(element, "arguments")));
    if (!call.id.isEmpty() && !call.name.isEmpty()) calls.push_back(std::move(call));
  }
  return calls;
}

AiGatewayResponse parseChatCompletions(const Json& reply, std::int64_t elapsedMs) {
  const Json* choices = common::memberOf(reply, "choices");
  if (!choices || !choices->is_array() || choices->empty() || !choices->front().is_object())
    throw AiGatewayFailure(AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true);
  const Json* messageMember = common::memberOf(choices->front(), "message");
  static const Json kNoMessage = Json::object();
  const Json& message = messageMember && messageMember->is_object() ? *messageMember : kNoMessage;
  QString text = textContent(common::memberOf(message, "content"));
  const QString thinking = extractThinking(text);

  std::vector<QString> reasoning;
  const QString reasoningContent = replyText(common::memberOf(message, "reasoning_content")).trimmed();
  if (!reasoningContent.isEmpty()) reasoning.push_back(reasoningContent);
  if (const Json* details = common::memberOf(message, "reasoning_details"); details && details->is_array())
    for (const Json& detail : *details) {
      if (!detail.is_object()) continue;
      const QString part = replyText(common::memberOf(detail, "text")).trimmed();
      if (!part.isEmpty()) reasoning.push_back(part);
    }
  if (!thinking.isEmpty()) reasoning.push_back(thinking);

  AiGatewayResponse response;
  response.content = text.trimmed();
  response.toolCalls = chatToolCalls(common::memberOf(message, "tool_calls"));
  if (response.content.isEmpty() && response.toolCalls.empty())
    throw AiGatewayFailure(AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true);
  response.reasoning = joinReasoning(reasoning, true);
  response.thinkingCount = static_cast<int>(reasoning.size());
  response.elapsedMs = elapsedMs;
  if (const Json* usage = common::memberOf(reply, "usage"); usage && usage->is_object()) {
    response.promptTokens = nullableInt(common::memberOf(*usage, "prompt_tokens"));
    response.completionTokens = nullableInt(common::memberOf(*usage, "completion_tokens"));
  }
  return response;
}

}  // namespace app::ai
