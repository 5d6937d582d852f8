#pragma once

#include <QString>

#include "app/core/chat/store/ai_chat_enums.h"
#include "app/core/chat/store/chat_date_time.h"
#include "app/core/ai/gateway/ai_gateway_failure.h"

namespace app {

// The text a failed reply shows: what was generated so far, then the failure.
QString failedReplyContent(const QString& content, const ai::AiGatewayFailure& failure);

struct AiReplyFailureContext {
  QString providerName;  // the active provider's name, else the message's provider id
  QString modelId;
  AiChatMode mode = AiChatMode::question;
  ChatDateTime at;
};

// The failure's diagnostics for the reply's error field, redacted.
QString failedReplyDiagnostics(const ai::AiGatewayFailure& failure, const AiReplyFailureContext& context);

}  // namespace app
