#pragma once

#include <vector>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_api_key_source.h"
#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_gateway_types.h"
#include "app/core/ai/gateway/ai_reply_limits.h"
#include "common/cancel_token.h"

namespace app::ai {

class AiHttpError;

// The one road to the configured AI providers: checks the request, reads the key, posts the body
// of the provider's wire format and turns the reply, or any failure, into provider-neutral
// values. Keeps no state but its key source and its bounds on a reply; never retries.
class AiChatGateway {
 public:
  explicit AiChatGateway(AiApiKeySource& keys, AiReplyLimits limits = {}) : keys_(keys), limits_(limits) {}

  // Fails with AiGatewayFailure only (a failure of the key source itself passes unchanged).
  QCoro::Task<AiGatewayResponse> send(AiGatewayRequest request, common::CancelToken cancel);
  // Delta events, then one final event; or an AiGatewayFailure. Nothing is checked or sent before
  // the first iteration; dropping the generator releases the connection.
  QCoro::AsyncGenerator<AiGatewayStreamEvent> stream(AiGatewayRequest request, common::CancelToken cancel);
  static bool supportsStreaming(const AiGatewayRequest& request);

 private:
  QCoro::Task<QString> checkAndReadKey(const AiGatewayRequest& request);

  AiApiKeySource& keys_;
  AiReplyLimits limits_;
};

// The provider and model must be enabled and serve the use case. Throws AiGatewayFailure.
void validateCapabilities(const AiGatewayRequest& request);
// Tool calls named by wire name get the dotted names of the offered tools back.
AiGatewayResponse restoreInternalToolNames(AiGatewayResponse response, const std::vector<AiToolWireDefinition>& tools);
AiGatewayFailure failureForHttpError(const AiHttpError& error);

}  // namespace app::ai
