#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/translation/cloud/cloud_translation_service.h"
#include "app/core/inference/completion.h"
#include "app/core/translation/text/translation_trigger.h"
#include "app/core/translation/planning/translation_context.h"
#include "common/clock.h"
#include "common/lifetime.h"
#include "app/features/translation/translation_gateway_messages.h"
#include "app/core/translation/messages/translation_reply.h"
#include "app/core/translation/translation_messages.h"

namespace app {

// The translation window's way to the main window and to its own cloud service. Translation,
// warm-up, OCR and cloud translation answer every failure with a failed reply; lists, model
// actions, rendering reports, cloudModels and cancelActive pass the main window's errors on. Each
// of the window's requests is its active one until it ends.
class TranslationGatewayApi {
 public:
  virtual ~TranslationGatewayApi() = default;
  virtual QCoro::Task<TranslationReply> translateWithContext(TranslationRequest request) = 0;
  virtual QCoro::Task<TranslationReply> prewarmTranslation(QString modelId, std::optional<QString> parentRequestId,
                                                           TranslationQualityProfile profile, QString requestId) = 0;
  virtual QCoro::Task<TranslationReply> ocrRecognizeWithContext(QString attemptId, QString imagePath,
                                                                std::optional<QString> parentRequestId,
                                                                QString requestId) = 0;
  virtual QCoro::Task<void> cancelActive() = 0;
  virtual QCoro::Task<std::vector<TranslationProfileStatus>> profiles() = 0;
  virtual QCoro::Task<std::vector<TranslationPairStatus>> pairsForProfile(TranslationQualityProfile profile) = 0;
  virtual QCoro::Task<std::vector<TranslationModelStatusEntry>> models() = 0;
  virtual QCoro::Task<void> downloadModel(QString modelId) = 0;
  virtual QCoro::Task<void> retryModelDownload(QString modelId) = 0;
  virtual QCoro::Task<void> uninstallModel(QString modelId) = 0;
  virtual QCoro::Task<void> cancelModelDownload(QString modelId) = 0;
  virtual QCoro::Task<void> translationResultRendered(std::optional<TranslationTiming> evidence,
                                                      std::optional<QString> parentRequestId, QString requestId,
                                                      bool success) = 0;
  virtual QCoro::Task<TranslationReply> translateCloud(TranslationCloudCall call) = 0;
  virtual QCoro::Task<TranslationReply> translateCloudFast(TranslationCloudCall call) = 0;
  // The enabled providers with a key and at least one translation model.
  virtual QCoro::Task<std::vector<TranslationCloudProviderRow>> cloudModels() = 0;
};

// The provider catalog as the main window gives it ("aiChat.configRequested"); keys are read in
// this window.
class IpcAiProviderCatalogSource : public AiProviderCatalogSource {
 public:
  using Call = TranslationMessageCall;
  IpcAiProviderCatalogSource(Call call, ai::AiApiKeySource* keys, const common::Clock& clock)
      : call_(std::move(call)), keys_(keys), clock_(clock) {}
  // A reply that is not a map gives an empty catalog.
  QCoro::Task<ConfiguredAiCatalog> load() override;
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override;

 private:
  Call call_;
  ai::AiApiKeySource* keys_;
  const common::Clock& clock_;
};

// The gateway over one main window: every message is one enveloped call of kind translation. A
// tool-group window has one, shared by its translation tab and its agent.
class TranslationGateway : public TranslationGatewayApi {
 public:
  // Calls `method` on the main window with the encoded envelope; a failure is thrown (ChannelError
  // for a coded one).
  using Call = IpcAiProviderCatalogSource::Call;

  // `keys`: this window's credential store (none: no cloud keys).
  explicit TranslationGateway(Call call, ai::AiApiKeySource* keys = nullptr,
                              const common::Clock& clock = common::systemClock());
  ~TranslationGateway() override;

  QCoro::Task<TranslationReply> translateWithContext(TranslationRequest request) override;
  QCoro::Task<TranslationReply> prewarmTranslation(QString modelId, std::optional<QString> parentRequestId,
                                                   TranslationQualityProfile profile, QString requestId) override;
  QCoro::Task<TranslationReply> ocrRecognizeWithContext(QString attemptId, QString imagePath,
                                                        std::optional<QString> parentRequestId, QString requestId) override;
  QCoro::Task<void> cancelActive() override;
  QCoro::Task<std::vector<TranslationProfileStatus>> profiles() override;
  QCoro::Task<std::vector<TranslationPairStatus>> pairsForProfile(TranslationQualityProfile profile) override;
  QCoro::Task<std::vector<TranslationModelStatusEntry>> models() override;
  QCoro::Task<void> downloadModel(QString modelId) override;
  QCoro::Task<void> retryModelDownload(QString modelId) override;
  QCoro::Task<void> uninstallModel(QString modelId) override;
  QCoro::Task<void> cancelModelDownload(QString modelId) override;
  QCoro::Task<void> translationResultRendered(std::optional<TranslationTiming> evidence,
                                              std::optional<QString> parentRequestId, QString requestId,
                                              bool success) override;
  QCoro::Task<TranslationReply> translateCloud(TranslationCloudCall call) override;
  QCoro::Task<TranslationReply> translateCloudFast(TranslationCloudCall call) override;
  QCoro::Task<std::vector<TranslationCloudProviderRow>> cloudModels() override;

  // The agent's translation: by the named model with `requestId`, else by the profile's default
  // model under a request id of the gateway's. Never the window's active request, so the window's
  // cancellation leaves it running.
  QCoro::Task<TranslationReply> translateForAgent(std::optional<QString> modelId, std::optional<QString> profile,
                                                  QString source, QString target, QString text, QString requestId);

  const std::optional<QString>& activeRequestId() const { return activeId_; }

 private:
  // Clears the active request when its owner ends, if it is still the owner's.
  struct ActiveScope;

  QString nextRequestId();
  // A translation (its failure as a failed reply) and a cancellation on the typed line.
  QCoro::Task<TranslationReply> translate(TranslationRequest request, QString requestId);
  QCoro::Task<void> cancelTranslation(QString requestId);
  QCoro::Task<void> modelAction(const Message<TranslationModelRequest, TranslationModelAccepted>& message, QString modelId);

  Call call_;
  MessageLine line_;  // the typed line over call_
  const common::Clock& clock_;
  std::uint64_t sequence_ = 0;
  IpcAiProviderCatalogSource catalog_;
  IpcAiProviderCatalogSource cloudCatalog_;
  std::unique_ptr<CloudTranslationService> cloud_;
  std::optional<QString> activeId_;
  std::optional<QString> activeKind_;
  std::optional<Completion<bool>> pendingCancel_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
