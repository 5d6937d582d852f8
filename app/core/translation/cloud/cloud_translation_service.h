#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "app/core/translation/cloud/cloud_translation_text.h"
#include "common/cancel_token.h"
#include "common/coded_failure.h"

namespace app {

struct CloudTranslationRequest {
  QString requestId;
  QString providerId;
  QString modelId;
  QString text;
  QString sourceLanguage;
  QString targetLanguage;
  QString tier;  // quoted by the system prompt
  int timeoutSeconds = 60;  // each segment call has its own fixed 60 s
};

enum class CloudTranslationFailureCode {
  configurationMissing,
  unsupportedProvider,
  emptyResponse,
  invalidJson,
  invalidOutput,
  wrongTargetLanguage,
  authenticationFailed,
  rateLimited,
  timedOut,
  cancelled,
  providerUnavailable
};
QString cloudTranslationFailureCodeName(CloudTranslationFailureCode code);

// code() is the typed code; as a CodedFailure it reads as the code's name. what() is the message.
class CloudTranslationFailure : public common::CodedFailure {
 public:
  CloudTranslationFailure(CloudTranslationFailureCode code, QString message,
                          std::optional<ai::AiGatewayFailure> providerFailure = {})
      : CodedFailure(message.toStdString(), cloudTranslationFailureCodeName(code), message, nullptr),
        code_(code),
        providerFailure_(std::move(providerFailure)) {}
  CloudTranslationFailureCode code() const { return code_; }
  const QString& userMessage() const { return message(); }
  const std::optional<ai::AiGatewayFailure>& providerFailure() const { return providerFailure_; }

 private:
  CloudTranslationFailureCode code_;
  std::optional<ai::AiGatewayFailure> providerFailure_;
};

struct CloudTranslationTransportRequest {
  ConfiguredAiProvider provider;
  ConfiguredAiModel model;
  QString systemPrompt;
  QString userPrompt;
};

struct CloudTranslationTransportResponse {
  QString text;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
};

class CloudTranslationTransport {
 public:
  virtual ~CloudTranslationTransport() = default;
  // Throws ai::AiGatewayFailure; observes the cancellation handle.
  virtual QCoro::Task<CloudTranslationTransportResponse> send(CloudTranslationTransportRequest request,
                                                              common::CancelToken cancel) = 0;
};

// One non-streamed gateway send per segment: a user message, no tools, use case translation.
class AiChatCloudTranslationTransport : public CloudTranslationTransport {
 public:
  explicit AiChatCloudTranslationTransport(ai::AiChatGateway& gateway) : gateway_(gateway) {}
  QCoro::Task<CloudTranslationTransportResponse> send(CloudTranslationTransportRequest request,
                                                      common::CancelToken cancel) override;

 private:
  ai::AiChatGateway& gateway_;
};

// What one cloud translation measured.
struct CloudTranslationTiming {
  qint64 durationMs = 0;
  qint64 totalElapsedMs = 0;
  int segmentCount = 0;
  bool repairUsed = false;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
};

// The joined translation of every segment.
struct CloudTranslationResult {
  QString text;
  QString detectedSourceLanguage;  // the first segment's
  QStringList warnings;            // each once, in first-seen order
};

// What a cloud translation came to: its result, or the failure it ended with.
struct CloudTranslationOutcome {
  CloudTranslationRequest request;
  std::optional<CloudTranslationResult> result;
  std::optional<CloudTranslationFailure> failure;  // set exactly when there is no result
  CloudTranslationTiming timing;
};

// Translation with a configured chat-completions model: segments of at most 4,000 units, a JSON
// answer checked for shape and target language, one repair per translation. Always answers with an
// outcome, never throws for a failure.
class CloudTranslationService {
 public:
  explicit CloudTranslationService(AiProviderCatalogSource& catalog);
  // For tests: another transport.
  CloudTranslationService(AiProviderCatalogSource& catalog, CloudTranslationTransport& transport);

  QCoro::Task<CloudTranslationOutcome> translate(CloudTranslationRequest request);
  void cancel(const QString& requestId);

 private:
  struct Operation;
  struct Progress;

  QCoro::Task<CloudTranslationResult> run(CloudTranslationRequest request, std::shared_ptr<Operation> operation,
                                          Progress& progress);
  QCoro::Task<CloudTranslationParsedOutput> translateSegment(const CloudTranslationRequest& request,
                                                             const CloudTranslationTransportRequest& base,
                                                             const QString& segment, Operation& operation,
                                                             Progress& progress);
  QCoro::Task<CloudTranslationTransportResponse> sendOnce(CloudTranslationTransportRequest request, Operation& operation);
  static CloudTranslationFailure mapFailure(std::exception_ptr error, const Operation& operation);

  AiProviderCatalogSource& catalog_;
  std::unique_ptr<ai::AiChatGateway> gateway_;
  std::unique_ptr<AiChatCloudTranslationTransport> ownTransport_;
  CloudTranslationTransport& transport_;
  std::map<QString, std::shared_ptr<Operation>> operations_;
};

}  // namespace app
