#pragma once

#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "app/core/ocr/cloud/cloud_ocr_backend.h"

namespace app {

// Cloud OCR's vision call as one non-streamed AI gateway send; gateway failures pass unchanged.
class AiChatGatewayCloudOcrAdapter : public CloudOcrVisionSender {
 public:
  explicit AiChatGatewayCloudOcrAdapter(ai::AiChatGateway& gateway) : gateway_(gateway) {}
  QCoro::Task<CloudOcrVisionReply> send(CloudOcrVisionRequest request, common::CancelToken cancel) override;

  static ai::AiGatewayRequest gatewayRequest(const CloudOcrVisionRequest& request);

 private:
  ai::AiChatGateway& gateway_;
};

}  // namespace app
