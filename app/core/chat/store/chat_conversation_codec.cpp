#include "app/core/chat/store/chat_conversation_codec.h"

#include <set>

#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;
using common::jsonOrNull;
using common::jsonText;
using common::jsonTruncated;

std::string text(const QString& value) { return value.toStdString(); }

Json dateOrNull(const std::optional<ChatDateTime>& date) { return date ? Json(text(date->toText())) : Json(); }

std::optional<ChatDateTime> dateFrom(const std::optional<QString>& text) {
  return text ? ChatDateTime::fromText(*text) : std::nullopt;
}

std::vector<AiAgentToolCall> toolCallsFrom(const Json* list) {
  std::vector<AiAgentToolCall> calls;
  if (!list) return calls;
  for (const Json& element : *list) {
    if (element.is_object()) calls.push_back(AiAgentToolCall::fromJson(element));
  }
  return calls;
}

QString idForReport(const Json& value) {
  return common::textOf(value, "id").value_or(QStringLiteral("(无 ID)"));
}

}  // namespace

std::vector<ToolInput> attachmentsFromJson(const Json* list) {
  std::vector<ToolInput> inputs;
  if (!list) return inputs;
  for (const Json& element : *list) {
    try {
      if (auto input = toolInputFromJson(element)) inputs.push_back(std::move(*input));
    } catch (const common::JsonTypeError&) {
      // An attachment that cannot be read is dropped like one without its keys.
    }
  }
  return inputs;
}

Json historyColorToJson(const AiHistoryColor& color) {
  return {{"recordId", color.recordId.toStdString()}, {"title", color.title.toStdString()}, {"argb", color.argb}};
}

std::optional<AiHistoryColor> historyColorFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto recordId = value.find("recordId");
  const auto argb = value.find("argb");
  if (recordId == value.end() || !recordId->is_string() || recordId->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  if (argb == value.end() || !argb->is_number_integer()) return std::nullopt;
  std::int64_t number = 0;
  if (argb->is_number_unsigned()) {
    const auto u = argb->get<std::uint64_t>();
    if (u > 0xFFFFFFFFull) return std::nullopt;
    number = static_cast<std::int64_t>(u);
  } else {
    number = argb->get<std::int64_t>();
  }
  if (number < 0 || number > 0xFFFFFFFFll) return std::nullopt;
  const auto title = value.find("title");
  AiHistoryColor color;
  color.recordId = QString::fromStdString(recordId->get<std::string>());
  color.title = title != value.end() && title->is_string() ? QString::fromStdString(title->get<std::string>())
                                                           : QStringLiteral("历史色卡");
  color.argb = number;
  return color;
}

std::vector<AiHistoryColor> historyColorsFromJson(const Json& value) {
  std::vector<AiHistoryColor> colors;
  if (!value.is_array()) return colors;
  for (const Json& element : value) {
    if (auto color = historyColorFromJson(element)) colors.push_back(std::move(*color));
  }
  return colors;
}

Json historyColorsToJson(const std::vector<AiHistoryColor>& colors) {
  Json list = Json::array();
  for (const AiHistoryColor& color : colors) list.push_back(historyColorToJson(color));
  return list;
}

Json messageToJson(const ChatMessage& m) {
  Json attachments = Json::array();
  for (const ToolInput& input : m.attachments) attachments.push_back(toJson(input));
  Json toolCalls = Json::array();
  for (const AiAgentToolCall& call : m.toolCalls) toolCalls.push_back(call.toJson());
  Json json = Json::object();
  json["id"] = text(m.id);
  json["role"] = text(m.role);
  json["content"] = text(m.content);
  json["kind"] = text(chatEnumName(m.kind));
  json["attachments"] = std::move(attachments);
  json["status"] = text(chatEnumName(m.status));
  json["providerId"] = text(m.providerId);
  json["modelId"] = text(m.modelId);
  json["thinkingLevel"] = text(chatEnumName(m.thinkingLevel));
  json["contextMode"] = text(chatEnumName(m.contextMode));
  json["permissionMode"] = text(chatEnumName(m.permissionMode));
  json["attachmentMode"] = text(chatEnumName(m.attachmentMode));
  json["sourceAttachmentCount"] = m.sourceAttachmentCount;
  json["reasoning"] = jsonOrNull(m.reasoning);
  json["thinkingCount"] = m.thinkingCount;
  json["durationMs"] = jsonOrNull(m.durationMs);
  json["promptTokens"] = jsonOrNull(m.promptTokens);
  json["completionTokens"] = jsonOrNull(m.completionTokens);
  json["contextSignature"] = jsonOrNull(m.contextSignature);
  json["toolCallId"] = jsonOrNull(m.toolCallId);
  json["toolName"] = jsonOrNull(m.toolName);
  json["historyColors"] = historyColorsToJson(m.historyColors);
  json["toolCalls"] = std::move(toolCalls);
  json["error"] = jsonOrNull(m.error);
  json["createdAt"] = dateOrNull(m.createdAt);
  return json;
}

Json conversationToJson(const ChatConversation& c) {
  Json messages = Json::array();
  for (const ChatMessage& message : c.messages) messages.push_back(messageToJson(message));
  Json json = Json::object();
  json["id"] = text(c.id);
  json["title"] = text(c.title);
  json["mode"] = text(chatEnumName(c.mode));
  json["messages"] = std::move(messages);
  json["contextSummary"] = jsonOrNull(c.contextSummary);
  json["contextSummaryThroughMessageId"] = jsonOrNull(c.contextSummaryThroughMessageId);
  json["createdAt"] = text(c.createdAt.toText());
  json["updatedAt"] = text(c.updatedAt.toText());
  return json;
}

Json conversationsToJson(const std::vector<ChatConversation>& conversations) {
  Json list = Json::array();
  for (const ChatConversation& conversation : conversations) list.push_back(conversationToJson(conversation));
  return list;
}

std::optional<ChatMessage> messageFromJson(const Json& value) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "role") || !common::textOf(value, "content")) {
    return std::nullopt;
  }
  ChatMessage m;
  m.id = QString::fromStdString(value["id"].get<std::string>());
  m.role = QString::fromStdString(value["role"].get<std::string>());
  m.content = QString::fromStdString(value["content"].get<std::string>());
  m.kind = chatEnumOr(common::textOf(value, "kind"), ChatMessageKind::message);
  m.attachments = attachmentsFromJson(common::readOptionalArray(value, "attachments"));
  m.status = chatEnumOr(common::textOf(value, "status"), ChatMessageStatus::complete);
  // A reply that was still streaming when it was stored can never finish.
  if (m.status == ChatMessageStatus::sending) m.status = ChatMessageStatus::cancelled;
  m.providerId = common::textOf(value, "providerId").value_or(QString());
  m.modelId = common::textOf(value, "modelId").value_or(QString());
  m.thinkingLevel = chatEnumOr(common::textOf(value, "thinkingLevel"), ThinkingLevel::balanced);
  m.contextMode = chatEnumOr(common::textOf(value, "contextMode"), ContextMode::automatic);
  m.permissionMode = chatEnumOr(common::textOf(value, "permissionMode"), PermissionMode::smart);
  m.attachmentMode = chatEnumOr(common::textOf(value, "attachmentMode"), AiAttachmentSendMode::automatic);
  m.sourceAttachmentCount = jsonTruncated(value, "sourceAttachmentCount").value_or(0);
  m.reasoning = jsonText(value, "reasoning");
  m.thinkingCount = jsonTruncated(value, "thinkingCount").value_or(0);
  m.durationMs = jsonTruncated(value, "durationMs");
  m.promptTokens = jsonTruncated(value, "promptTokens");
  m.completionTokens = jsonTruncated(value, "completionTokens");
  m.contextSignature = jsonText(value, "contextSignature");
  m.toolCallId = jsonText(value, "toolCallId");
  m.toolName = jsonText(value, "toolName");
  if (const auto colors = value.find("historyColors"); colors != value.end()) {
    m.historyColors = historyColorsFromJson(*colors);
  }
  m.toolCalls = toolCallsFrom(common::readOptionalArray(value, "toolCalls"));
  m.error = jsonText(value, "error");
  m.createdAt = dateFrom(common::textOf(value, "createdAt"));
  return m;
}

std::optional<ChatConversation> conversationFromJson(const Json& value, const common::Clock& clock,
                                                     ChatReadProblems* problems) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "title")) return std::nullopt;
  const ChatDateTime now = ChatDateTime::now(clock);
  ChatConversation c;
  c.id = QString::fromStdString(value["id"].get<std::string>());
  c.title = QString::fromStdString(value["title"].get<std::string>());
  c.mode = chatEnumOr(common::textOf(value, "mode"), AiChatMode::question);
  if (const Json* messages = common::readOptionalArray(value, "messages")) {
    for (const Json& element : *messages) {
      try {
        if (auto message = messageFromJson(element)) c.messages.push_back(std::move(*message));
      } catch (const common::JsonTypeError& error) {
        if (!problems) throw;
        problems->append(QStringLiteral("会话 %1 的消息 %2 无法读取（%3），已跳过")
                             .arg(c.id, idForReport(element), QString::fromUtf8(error.what())));
      }
    }
  }
  c.contextSummary = jsonText(value, "contextSummary");
  c.contextSummaryThroughMessageId = jsonText(value, "contextSummaryThroughMessageId");
  c.createdAt = dateFrom(common::textOf(value, "createdAt")).value_or(now);
  c.updatedAt = dateFrom(common::textOf(value, "updatedAt")).value_or(now);
  return c;
}

std::vector<ChatConversation> conversationsFromJson(const Json& list, const common::Clock& clock,
                                                    ChatReadProblems* problems) {
  std::vector<ChatConversation> conversations;
  if (!list.is_array()) return conversations;
  std::set<QString> seen;
  for (const Json& element : list) {
    std::optional<ChatConversation> conversation;
    try {
      conversation = conversationFromJson(element, clock, problems);
    } catch (const common::JsonTypeError& error) {
      if (!problems) throw;
      problems->append(QStringLiteral("会话 %1 无法读取（%2），已跳过").arg(idForReport(element), QString::fromUtf8(error.what())));
      continue;
    }
    if (!conversation || !seen.insert(conversation->id).second) continue;
    conversations.push_back(std::move(*conversation));
  }
  return conversations;
}

}  // namespace app
