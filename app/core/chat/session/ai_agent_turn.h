#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/chat/session/ai_agent_approval_broker.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "common/cancel_token.h"

namespace app {

inline constexpr int kMaxAgentRounds = 32;

// What an agent turn changes outside itself: the assistant reply and the task steps of the chat
// state. The chat controller implements it; every call comes from the window's event loop.
class AiAgentTurnHost {
 public:
  virtual ~AiAgentTurnHost() = default;
  // Completes when the task may go on (not paused, stopped, or the chat went away).
  virtual QCoro::Task<void> waitIfTaskPaused(common::CancelToken cancel) = 0;
  // Read at every call: the user may change it while the task runs.
  virtual AiAgentPermissionMode permissionMode() const = 0;

  virtual void showReplyWork(const QString& content, const std::optional<QString>& reasoning, int thinkingCount) = 0;
  virtual void showReplyContent(const QString& content) = 0;
  virtual void setReplyAttachments(std::vector<ToolInput> attachments) = 0;
  // The colour cards a tool result carries (history search), added under the reply.
  virtual void addHistoryColors(const AiAgentToolResult& result) = 0;

  virtual void addTaskSteps(const std::vector<AiAgentToolCall>& calls) = 0;
  virtual void setTaskStep(const QString& stepId, const QString& detail, AiAgentToolProgressStatus status) = 0;
  // A progress event of the running call; the host drops it when the turn is no longer current.
  virtual void reportToolProgress(const AiAgentToolCall& call, const AiAgentToolProgressEvent& event,
                                  const common::CancelToken& turn) = 0;
};

struct AiAgentTurnRequest {
  ai::AiGatewayRequest request;
  common::CancelToken cancel;
  AiAgentToolRegistry* registry = nullptr;  // none in question mode: one plain call
  AiAgentApprovalBroker* approvals = nullptr;
  bool modelSupportsImages = false;
  // The user message that started the turn, for the choice of reply images.
  QString userText;
  std::vector<ToolInput> userAttachments;
};

// Calls the model and runs the tools it asks for, round by round, until it answers without tool
// calls. Fails with AiGatewayFailure on a stop (cancelled), on the round limit and on a history
// revision conflict; gateway failures pass on. The host cancels the turn's token before it goes:
// a cancelled turn touches the host no more.
QCoro::Task<ai::AiGatewayResponse> runAgentTurn(ai::AiChatGateway& gateway, AiAgentTurnHost& host, AiAgentTurnRequest turn);

// The failure a stop ends a turn with; its text is never shown.
ai::AiGatewayFailure cancelledTurnFailure();

}  // namespace app
