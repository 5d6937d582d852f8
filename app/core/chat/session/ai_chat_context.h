#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/session/ai_system_prompt.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "common/cancel_token.h"

namespace app {

// Which stored messages of the active conversation go to the model, in which form, and what they
// cost; all read from one chat state.

inline constexpr double kCompactionThreshold = 0.9;
inline constexpr double kCompactionTarget = 0.72;
inline constexpr double kSendBudget = 0.88;
inline constexpr int kSummaryOutputTokens = 4096;

AiAgentPermissionMode agentPermissionMode(PermissionMode mode);
AiSystemPromptInputs systemPromptInputs(const AiChatState& state);
// The base prompt, with the active conversation's summary in automatic context mode.
QString systemPrompt(const AiChatState& state, bool includeContextSummary = true);

// Messages (not notices) that are neither being produced nor failed; in automatic mode only those
// after the summary's last message.
std::vector<ChatMessage> contextChatMessages(const AiChatState& state);
std::vector<ai::AiGatewayMessage> gatewayMessages(const AiChatState& state, const std::vector<ChatMessage>& messages,
                                                  bool textAttachmentsOnly = false);
QString gatewayMessageContent(const AiChatState& state, const ChatMessage& message, bool textAttachmentsOnly);
std::vector<ToolInput> gatewayAttachments(const ChatMessage& message, bool textAttachmentsOnly);

struct AiContextOptions {
  bool enforceBudget = true;
  bool includePendingDraft = false;
};
std::vector<ai::AiGatewayMessage> buildContextMessages(const AiChatState& state, AiContextOptions options = {});

// The summary (automatic mode only) and the fixed cost of a context beside its messages.
QString activeContextSummary(const AiChatState& state);
std::int64_t contextSummaryTokens(const AiChatState& state);
std::int64_t contextFixedTokens(const AiChatState& state);
std::int64_t contextTokens(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& messages);
std::int64_t activeContextWindow(const AiChatState& state);
QString contextSignature(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& messages);
// The prompt count the provider reported for the newest reply that has one, plus the estimate of
// that reply and the messages after it, when the context the reply was produced from is still the
// start of `context` (the context messages without a pending draft); none otherwise.
std::optional<std::int64_t> reportedContextTokens(const AiChatState& state, const std::vector<ai::AiGatewayMessage>& context);

// How image attachments reach the model.
bool supportsImages(const ConfiguredAiModel* model);
bool shouldSendImages(const ConfiguredAiModel* model, AiAttachmentSendMode mode);
AiAttachmentSendMode actualAttachmentMode(const ConfiguredAiModel* model, const std::vector<ToolInput>& images,
                                          AiAttachmentSendMode mode);
bool hasTextAttachment(const QString& draft, const std::vector<ToolInput>& attachments);
std::vector<ToolInput> imageAttachments(const std::vector<ToolInput>& attachments);
std::vector<ToolInput> effectiveDraftAttachments(const ConfiguredAiModel* model, AiAttachmentSendMode mode,
                                                 const std::vector<ToolInput>& attachments);

// Asks the model for a summary of `messages`, merged with the existing summary; trimmed.
QCoro::Task<QString> requestContextSummary(ai::AiChatGateway& gateway, ai::AiGatewayRequest base,
                                           QString existingSummary, std::vector<ai::AiGatewayMessage> messages,
                                           common::CancelToken cancel);

}  // namespace app
