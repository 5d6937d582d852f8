#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ocr/cloud/cloud_ocr_gateways.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/cancel_token.h"

namespace app {

// The one non-streamed AI gateway call cloud OCR makes: a user message with the image as its
// only attachment, no tools, use case OCR, thinking off, no output limit.
struct CloudOcrVisionRequest {
  ConfiguredAiProvider provider;
  ConfiguredAiModel model;
  QString systemPrompt;
  QString userText;
  ToolInput image;
};

struct CloudOcrVisionReply {
  QString content;
  std::int64_t elapsedMs = 0;
};

// What cloud OCR asks of the AI gateway (AiChatGatewayCloudOcrAdapter forwards to
// AiChatGateway::send). Throws ai::AiGatewayFailure; observes the cancellation handle.
class CloudOcrVisionSender {
 public:
  virtual ~CloudOcrVisionSender() = default;
  virtual QCoro::Task<CloudOcrVisionReply> send(CloudOcrVisionRequest request, common::CancelToken cancel) = 0;
};

// OCR of one image by a vision model of a configured chat-completions provider. Every call loads
// the catalog afresh; nothing leaves the machine before the provider, its credentials and the
// model are checked.
class CloudOcrBackend : public CloudOcrGateway {
 public:
  static QString systemPrompt();

  CloudOcrBackend(AiProviderCatalogSource& catalog, CloudOcrVisionSender& sender) : catalog_(catalog), sender_(sender) {}

  QCoro::Task<CloudOcrResult> recognize(common::CancelToken token, ToolInput input, QString cloudModelId,
                                        QString providerId) override;
  QCoro::Task<std::vector<CloudOcrModelOption>> availableModels() override;

  // The provider's timeout seconds clamped to 1..3600.
  static std::chrono::seconds timeLimit(const ConfiguredAiProvider& provider);
  // The gateway failure as cloud OCR reports it; the failure stays attached.
  static CloudOcrFailure mapGatewayFailure(const ai::AiGatewayFailure& failure);

 private:
  QCoro::Task<CloudOcrVisionReply> sendWithin(CloudOcrVisionRequest request, common::CancelToken token,
                                              std::chrono::seconds limit);

  AiProviderCatalogSource& catalog_;
  CloudOcrVisionSender& sender_;
};

}  // namespace app
