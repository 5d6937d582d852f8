#include "app/core/ocr/cloud/ai_chat_gateway_cloud_ocr_adapter.h"

#include "app/core/ai/catalog/ai_gateway_targets.h"

namespace app {

ai::AiGatewayRequest AiChatGatewayCloudOcrAdapter::gatewayRequest(const CloudOcrVisionRequest& request) {
  ai::AiGatewayMessage message{.role = QStringLiteral("user"), .content = request.userText, .attachments = {request.image}};
  return {.provider = aiProviderTarget(request.provider),
          .model = aiModelTarget(request.model),
          .messages = {std::move(message)},
          .systemPrompt = request.systemPrompt,
          .useCase = ai::AiGatewayUseCase::ocr,
          .thinkingMode = ai::AiThinkingMode::disabled};
}

QCoro::Task<CloudOcrVisionReply> AiChatGatewayCloudOcrAdapter::send(CloudOcrVisionRequest request,
                                                                    common::CancelToken cancel) {
  const ai::AiGatewayResponse response = co_await gateway_.send(gatewayRequest(request), std::move(cancel));
  co_return CloudOcrVisionReply{response.content, response.elapsedMs};
}

}  // namespace app
