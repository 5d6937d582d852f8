#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/chat/store/ai_chat_enums.h"
#include "app/core/chat/store/ai_task_progress.h"
#include "app/core/chat/store/chat_conversation.h"
#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/clock.h"

namespace app {

// Everything the chat tab shows, as one immutable value; the controller replaces it whole.
struct AiChatState {
  std::vector<ChatConversation> conversations;
  QString activeConversationId;
  AiChatMode mode = AiChatMode::question;
  QString draft;
  std::vector<ToolInput> draftAttachments;
  std::vector<ConfiguredAiProvider> providers;
  QString providerId;
  QString modelId;
  ThinkingLevel thinkingLevel = ThinkingLevel::balanced;
  ContextMode contextMode = ContextMode::automatic;
  PermissionMode permissionMode = PermissionMode::smart;
  AiAttachmentSendMode attachmentMode = AiAttachmentSendMode::automatic;
  std::vector<AiAgentCapability> globalCapabilities;  // insertion order, no repeats
  bool sending = false;
  bool loadingConfiguration = true;
  int elapsedSeconds = 0;
  AiTaskRunStatus taskRunStatus = AiTaskRunStatus::idle;
  std::optional<AiTaskProgress> taskProgress;
  std::optional<QString> composerError;
  std::optional<QString> persistenceError;
  std::optional<ai::AiGatewayFailure> requestFailure;

  // The start value: a question and a work conversation made with one reading of the clock, the
  // question one active.
  static AiChatState initial(const common::Clock& clock = common::systemClock());

  // A field left empty keeps its value; a clear flag wins over a value given in the same call.
  struct Changes {
    std::optional<std::vector<ChatConversation>> conversations;
    std::optional<QString> activeConversationId;
    std::optional<AiChatMode> mode;
    std::optional<QString> draft;
    std::optional<std::vector<ToolInput>> draftAttachments;
    std::optional<std::vector<ConfiguredAiProvider>> providers;
    std::optional<QString> providerId;
    std::optional<QString> modelId;
    std::optional<ThinkingLevel> thinkingLevel;
    std::optional<ContextMode> contextMode;
    std::optional<PermissionMode> permissionMode;
    std::optional<AiAttachmentSendMode> attachmentMode;
    std::optional<std::vector<AiAgentCapability>> globalCapabilities;
    std::optional<bool> sending;
    std::optional<bool> loadingConfiguration;
    std::optional<int> elapsedSeconds;
    std::optional<AiTaskRunStatus> taskRunStatus;
    std::optional<AiTaskProgress> taskProgress;
    std::optional<QString> composerError;
    std::optional<QString> persistenceError;
    std::optional<ai::AiGatewayFailure> requestFailure;
    bool clearTaskProgress = false;
    bool clearComposerError = false;
    bool clearPersistenceError = false;
    bool clearRequestFailure = false;
  };
  AiChatState copyWith(Changes changes) const;

  // The conversation named by activeConversationId; its absence is a programming fault
  // (std::logic_error).
  const ChatConversation& activeConversation() const;
  // The conversation with this id, or nullptr.
  const ChatConversation* conversationById(const QString& id) const;
  // The conversations of the shown mode, in list order.
  std::vector<ChatConversation> visibleConversations() const;
  const ConfiguredAiProvider* activeProvider() const;
  // Only an enabled model of the active provider.
  const ConfiguredAiModel* activeModel() const;
};

}  // namespace app
