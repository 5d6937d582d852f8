#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/chat/store/ai_chat_enums.h"
#include "app/core/chat/store/ai_history_color.h"
#include "app/core/chat/store/chat_date_time.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

// One message of a conversation: a user line, an assistant reply or a context notice.
struct ChatMessage {
  QString id;
  QString role;  // "user", "assistant", or "system" for context notices
  QString content;
  ChatMessageKind kind = ChatMessageKind::message;
  std::vector<ToolInput> attachments;
  ChatMessageStatus status = ChatMessageStatus::complete;
  QString providerId;
  QString modelId;
  ThinkingLevel thinkingLevel = ThinkingLevel::balanced;
  ContextMode contextMode = ContextMode::automatic;
  PermissionMode permissionMode = PermissionMode::smart;
  AiAttachmentSendMode attachmentMode = AiAttachmentSendMode::automatic;
  std::int64_t sourceAttachmentCount = 0;
  std::optional<QString> reasoning;
  std::int64_t thinkingCount = 0;
  std::optional<std::int64_t> durationMs;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
  std::optional<QString> contextSignature;
  std::optional<QString> toolCallId;
  std::optional<QString> toolName;
  std::vector<AiAgentToolCall> toolCalls;
  std::vector<AiHistoryColor> historyColors;
  std::optional<QString> error;
  std::optional<ChatDateTime> createdAt;

  // What copyWith may change; a field left empty keeps its value (none cannot be set back).
  struct Changes {
    std::optional<QString> content;
    std::optional<std::vector<ToolInput>> attachments;
    std::optional<ChatMessageStatus> status;
    std::optional<QString> reasoning;
    std::optional<std::int64_t> thinkingCount;
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> promptTokens;
    std::optional<std::int64_t> completionTokens;
    std::optional<QString> contextSignature;
    std::optional<std::vector<AiHistoryColor>> historyColors;
    std::optional<QString> error;
  };
  ChatMessage copyWith(Changes changes) const;
};

}  // namespace app
