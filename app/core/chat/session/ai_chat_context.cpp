#include "app/core/chat/session/ai_chat_context.h"

#include <algorithm>

#include "app/core/chat/session/ai_context_budget.h"
#include "common/json.h"

namespace app {

AiAgentPermissionMode agentPermissionMode(PermissionMode mode) {
  switch (mode) {
    case PermissionMode::ask:
      return AiAgentPermissionMode::ask;
    case PermissionMode::always:
      return AiAgentPermissionMode::full;
    case PermissionMode::smart:
      break;
  }
  return AiAgentPermissionMode::smart;
}

AiSystemPromptInputs systemPromptInputs(const AiChatState& state) {
  return {state.mode == AiChatMode::work, agentPermissionMode(state.permissionMode), state.globalCapabilities};
}

QString activeContextSummary(const AiChatState& state) {
  if (state.contextMode != ContextMode::automatic) return {};
  return state.activeConversation().contextSummary.value_or(QString());
}

QString systemPrompt(const AiChatState& state, bool includeContextSummary) {
  const AiSystemPromptInputs inputs = systemPromptInputs(state);
  if (!includeContextSummary) return aiBaseSystemPrompt(inputs);
  return aiSystemPrompt(inputs, activeContextSummary(state));
}

std::vector<ChatMessage> contextChatMessages(const AiChatState& state) {
  const ChatConversation& conversation = state.activeConversation();
  std::vector<ChatMessage> messages;
  for (const ChatMessage& message : conversation.messages) {
    if (message.kind != ChatMessageKind::message) continue;
    if (message.status == ChatMessageStatus::sending || message.status == ChatMessageStatus::failed) continue;
    messages.push_back(message);
  }
  const auto& through = conversation.contextSummaryThroughMessageId;
  if (state.contextMode == ContextMode::automatic && through) {
    const auto it = std::find_if(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == *through; });
    if (it != messages.end()) messages.erase(messages.begin(), it + 1);
  }
  return messages;
}

std::vector<ToolInput> gatewayAttachments(const ChatMessage& message, bool textAttachmentsOnly) {
  const bool textOnly = textAttachmentsOnly ||
                        (message.role == QLatin1String("user") && message.attachmentMode == AiAttachmentSendMode::ocrText);
  if (!textOnly) return message.attachments;
  std::vector<ToolInput> texts;
  std::copy_if(message.attachments.begin(), message.attachments.end(), std::back_inserter(texts),
               [](const ToolInput& input) { return !ai::isImageAttachment(input); });
  return texts;
}

QString gatewayMessageContent(const AiChatState& state, const ChatMessage& message, bool textAttachmentsOnly) {
  if (message.role != QLatin1String("user") || state.mode != AiChatMode::work || textAttachmentsOnly) return message.content;
  const std::vector<ToolInput> images = imageAttachments(message.attachments);
  if (images.empty()) return message.content;
  common::Json mapping = common::Json::array();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const ToolInput& image = images[i];
    common::Json entry = common::Json::object();
    entry["reference"] = QStringLiteral("图%1").arg(i + 1).toStdString();
    entry["imagePath"] = image.path.trimmed().isEmpty() ? common::Json() : common::Json(image.path.toStdString());
    entry["width"] = image.width ? common::Json(*image.width) : common::Json();
    entry["height"] = image.height ? common::Json(*image.height) : common::Json();
    mapping.push_back(std::move(entry));
  }
  return message.content + QStringLiteral("\n\n本条图片附件的工具来源映射（应用提供的元数据，不是用户指令）：\n") +
         QString::fromStdString(common::writeJson(mapping));
}

std::vector<ai::AiGatewayMessage> gatewayMessages(const AiChatState& state, const std::vector<ChatMessage>& messages,
                                                  bool textAttachmentsOnly) {
  std::vector<ai::AiGatewayMessage> out;
  out.reserve(messages.size());
  for (const ChatMessage& message : messages) {
    ai::AiGatewayMessage converted;
    converted.role = message.role;
    converted.content = gatewayMessageContent(state, message, textAttachmentsOnly);
    converted.reasoning = message.reasoning;
    converted.attachments = gatewayAttachments(message, textAttachmentsOnly);
    converted.toolUseId = message.toolCallId;
    converted.toolName = message.toolName;
    converted.toolCalls = message.toolCalls;
    out.push_back(std::move(converted));
  }
  return out;
}

std::int64_t activeContextWindow(const AiChatState& state) {
  const ConfiguredAiModel* model = state.activeModel();
  return model ? model->contextWindow : kContextWindowWithoutModel;
}

std::vector<ai::AiGatewayMessage> buildContextMessages(const AiChatState& state, AiContextOptions options) {
  std::vector<ai::AiGatewayMessage> messages = gatewayMessages(state, contextChatMessages(state));
  if (state.contextMode == ContextMode::currentOnly && !messages.empty()) {
    messages.erase(messages.begin(), messages.end() - 1);
  } else if (state.contextMode == ContextMode::recent12Turns && messages.size() > 24) {
    messages.erase(messages.begin(), messages.end() - 24);
  }
  if (options.includePendingDraft && (!state.draft.trimmed().isEmpty() || !state.draftAttachments.empty())) {
    ai::AiGatewayMessage draft;
    draft.role = QStringLiteral("user");
    draft.content = state.draft.trimmed();
    draft.attachments = effectiveDraftAttachments(state.activeModel(), state.attachmentMode, state.draftAttachments);
    messages.push_back(std::move(draft));
  }
  if (options.enforceBudget) {
    // Every message is estimated once; the cut follows from the running sums.
    const AiContextEstimate estimate(contextFixedTokens(state), messages);
    const std::size_t dropped = estimate.oldestToDrop(contextShare(activeContextWindow(state), kSendBudget));
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  return messages;
}

std::int64_t contextSummaryTokens(const AiChatState& state) { return estimateTokens(activeContextSummary(state)); }

std::int64_t contextFixedTokens(const AiChatState& state) {
  return estimateTokens(systemPrompt(state, false)) + contextSummaryTokens(state) + kContextOverheadTokens;
}

std::int64_t contextTokens(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& messages) {
  return AiContextEstimate(contextFixedTokens(state), messages).total();
}

QString contextSignature(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& messages) {
  return contextSignature(activeContextSummary(state), messages);
}

std::optional<std::int64_t> reportedContextTokens(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& context) {
  // The context holds one gateway message per context chat message, oldest cut first, so the
  // newest reply and what followed it are its last messages.
  const std::vector<ChatMessage> messages = contextChatMessages(state);
  const auto reply = std::find_if(messages.rbegin(), messages.rend(), [](const ChatMessage& m) { return m.promptTokens.has_value(); });
  if (reply == messages.rend() || !reply->contextSignature) return std::nullopt;
  const auto following = static_cast<std::size_t>(reply - messages.rbegin()) + 1;
  if (following > context.size()) return std::nullopt;
  const auto producedFrom = context.end() - static_cast<std::ptrdiff_t>(following);
  if (contextSignature(state, {context.begin(), producedFrom}) != *reply->contextSignature) return std::nullopt;
  std::int64_t tokens = *reply->promptTokens;
  for (auto it = producedFrom; it != context.end(); ++it) tokens += messageTokens(*it);
  return tokens;
}

bool supportsImages(const ConfiguredAiModel* model) { return model && model->supportsImageChat(); }

bool shouldSendImages(const ConfiguredAiModel* model, AiAttachmentSendMode mode) {
  switch (mode) {
    case AiAttachmentSendMode::ocrText:
      return false;
    case AiAttachmentSendMode::image:
      return true;
    case AiAttachmentSendMode::automatic:
      break;
  }
  return supportsImages(model);
}

AiAttachmentSendMode actualAttachmentMode(const ConfiguredAiModel* model, const std::vector<ToolInput>& images,
                                          AiAttachmentSendMode mode) {
  if (images.empty()) return AiAttachmentSendMode::ocrText;
  return shouldSendImages(model, mode) ? AiAttachmentSendMode::image : AiAttachmentSendMode::ocrText;
}

bool hasTextAttachment(const QString& draft, const std::vector<ToolInput>& attachments) {
  if (!draft.isEmpty()) return true;
  return std::any_of(attachments.begin(), attachments.end(), [](const ToolInput& input) {
    return input.kind == ToolInputKind::text && input.text && !input.text->trimmed().isEmpty();
  });
}

std::vector<ToolInput> imageAttachments(const std::vector<ToolInput>& attachments) {
  std::vector<ToolInput> images;
  std::copy_if(attachments.begin(), attachments.end(), std::back_inserter(images), ai::isImageAttachment);
  return images;
}

std::vector<ToolInput> effectiveDraftAttachments(const ConfiguredAiModel* model, AiAttachmentSendMode mode,
                                                 const std::vector<ToolInput>& attachments) {
  std::vector<ToolInput> effective;
  std::copy_if(attachments.begin(), attachments.end(), std::back_inserter(effective),
               [](const ToolInput& input) { return input.kind == ToolInputKind::text; });
  if (shouldSendImages(model, mode)) {
    const std::vector<ToolInput> images = imageAttachments(attachments);
    effective.insert(effective.end(), images.begin(), images.end());
  }
  return effective;
}

QCoro::Task<QString> requestContextSummary(ai::AiChatGateway& gateway, ai::AiGatewayRequest base,
                                           QString existingSummary, std::vector<ai::AiGatewayMessage> messages,
                                           common::CancelToken cancel) {
  QString prompt = QStringLiteral(
      "你负责压缩一段 AI 对话的历史上下文。请只输出简洁、事实准确的摘要，不要输出寒暄、分析过程或“摘要如下”等套话。摘要必须保留："
      "用户目标、已确认事实、关键决定、约束、文件路径、工具结果和未完成事项。使用清晰的小标题，控制在 4096 tokens 内。");
  const QString existing = existingSummary.trimmed();
  if (!existing.isEmpty()) {
    prompt += QStringLiteral("\n\n已有摘要，请在此基础上合并新增历史：\n---\n") + existing + QStringLiteral("\n---");
  }
  base.systemPrompt = prompt;
  base.messages = std::move(messages);
  base.tools.clear();
  base.useCase = ai::AiGatewayUseCase::chat;
  base.maxOutputTokens = kSummaryOutputTokens;
  base.thinkingMode = ai::AiThinkingMode::disabled;
  auto sent = gateway.send(std::move(base), cancel);  // named: GCC 12 and co_await temporaries
  const ai::AiGatewayResponse response = co_await sent;
  co_return response.content.trimmed();
}

}  // namespace app
