#include "app/features/translation/translation_gateway.h"

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/foundation/foundation_message_names.h"
#include "app/core/history/chat_config/chat_config_messages.h"
#include "app/core/ocr/ocr_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/translation_message_names.h"
#include "app/core/translation/translation_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

constexpr const char* kKindTranslation = "translation";
constexpr const char* kKindOcr = "ocr";
constexpr const char* kKindCloud = "cloudTranslation";
constexpr const char* kKindCloudFast = "cloudTranslationFast";
constexpr const char* kFastProvider = "tencent-tokenhub-cn";

QString cloudSourceBlankOrAuto(const QString& source) {
  const QString trimmed = source.trimmed();
  return trimmed.isEmpty() || trimmed == QStringLiteral("自动检测") || trimmed.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0
             ? QString()
             : trimmed;
}

CloudTranslationRequest cloudRequest(const TranslationCloudCall& call, const QString& tier) {
  return {.requestId = call.requestId,
          .providerId = call.providerId,
          .modelId = call.modelId,
          .text = call.text,
          .sourceLanguage = call.source,
          .targetLanguage = call.target,
          .tier = tier,
          .timeoutSeconds = 60};
}

template <typename E>
QStringList capabilityNames(const CapabilitySet<E>& set) {
  QStringList names;
  for (E value : set) names.push_back(capabilityName(value));
  return names;
}

}  // namespace

QCoro::Task<ConfiguredAiCatalog> IpcAiProviderCatalogSource::load() {
  QCoro::Task<ConfiguredAiCatalog> asking =
      envelopedLine(call_, DesktopWindowKind::translation).send(kAiChatConfig, NoPayload(), QString::number(clock_.wallMicros()));
  ConfiguredAiCatalog catalog = co_await std::move(asking);
  co_return catalog;
}

QCoro::Task<std::optional<QString>> IpcAiProviderCatalogSource::readApiKey(QString providerId) {
  if (!keys_) co_return std::nullopt;
  std::optional<QString> key = co_await keys_->readApiKey(std::move(providerId));
  co_return key;
}

struct TranslationGateway::ActiveScope {
  ActiveScope(TranslationGateway& gateway, QString id, const char* kind)
      : gateway_(gateway), alive_(gateway.lifetime_.guard()), id_(std::move(id)) {
    gateway_.activeId_ = id_;
    gateway_.activeKind_ = QString::fromLatin1(kind);
  }
  // Ends when its request's reply arrives, by which time the window may have taken the gateway.
  ~ActiveScope() {
    if (alive_.alive() && gateway_.activeId_ == id_) {
      gateway_.activeId_.reset();
      gateway_.activeKind_.reset();
    }
  }
  TranslationGateway& gateway_;
  common::Lifetime::Guard alive_;
  QString id_;
};

TranslationGateway::TranslationGateway(Call call, ai::AiApiKeySource* keys, const common::Clock& clock)
    : call_(std::move(call)),
      line_(envelopedLine(call_, DesktopWindowKind::translation)),
      clock_(clock),
      catalog_(call_, keys, clock),
      cloudCatalog_(call_, keys, clock),
      cloud_(std::make_unique<CloudTranslationService>(cloudCatalog_)) {}

TranslationGateway::~TranslationGateway() = default;

QString TranslationGateway::nextRequestId() {
  return QString::number(clock_.wallMicros()) + QLatin1Char('-') + QString::number(++sequence_);
}

QCoro::Task<TranslationReply> TranslationGateway::translate(TranslationRequest request, QString requestId) {
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<TranslationReply> sending = replyOrFailure(line_.send(kTranslationTranslate, std::move(request), std::move(requestId)));
  TranslationReply reply = co_await std::move(sending);
  co_return reply;
}

QCoro::Task<void> TranslationGateway::cancelTranslation(QString requestId) {
  TranslationCancelRequest request{.requestId = requestId};
  QCoro::Task<TranslationCancelReply> sending = line_.send(kTranslationCancel, std::move(request), std::move(requestId));
  co_await std::move(sending);
}

QCoro::Task<TranslationReply> TranslationGateway::translateWithContext(TranslationRequest request) {
  const QString requestId = request.requestId.value_or(QString());
  const ActiveScope active(*this, requestId, kKindTranslation);
  TranslationReply reply = co_await translate(std::move(request), requestId);
  co_return reply;
}

QCoro::Task<TranslationReply> TranslationGateway::translateForAgent(std::optional<QString> modelId,
                                                                    std::optional<QString> profile, QString source,
                                                                    QString target, QString text, QString requestId) {
  TranslationRequest request;
  if (modelId) {
    // The named model's path, as the window's segments go.
    request.trigger = TranslationTrigger::initial;
    request.modelId = std::move(modelId);
  } else {
    requestId = nextRequestId();
  }
  request.requestId = requestId;
  request.text = std::move(text);
  request.source = std::move(source);
  request.target = std::move(target);
  if (profile) request.profile = TranslationModelCatalog::parseProfile(profile);
  TranslationReply reply = co_await translate(std::move(request), requestId);
  co_return reply;
}

QCoro::Task<TranslationReply> TranslationGateway::prewarmTranslation(QString modelId, std::optional<QString> parentRequestId,
                                                                     TranslationQualityProfile profile, QString requestId) {
  const ActiveScope active(*this, requestId, kKindTranslation);
  TranslationPrewarmRequest request{.requestId = requestId,
                                    .attemptId = std::nullopt,
                                    .parentRequestId = std::move(parentRequestId),
                                    .modelId = std::move(modelId),
                                    .profile = profile,
                                    .trigger = std::nullopt};
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<TranslationReply> sending = replyOrFailure(line_.send(kTranslationPrewarm, std::move(request), requestId));
  TranslationReply reply = co_await std::move(sending);
  co_return reply;
}

QCoro::Task<TranslationReply> TranslationGateway::ocrRecognizeWithContext(QString attemptId, QString imagePath,
                                                                          std::optional<QString> parentRequestId,
                                                                          QString requestId) {
  const ActiveScope active(*this, requestId, kKindOcr);
  OcrRecognizeRequest request{.imagePath = std::move(imagePath),
                              .requestId = requestId,
                              .attemptId = std::move(attemptId),
                              .parentRequestId = std::move(parentRequestId)};
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<TranslationReply> sending = recognitionReply(line_.send(kOcrRecognize, std::move(request), requestId));
  TranslationReply reply = co_await std::move(sending);
  co_return reply;
}

QCoro::Task<void> TranslationGateway::cancelActive() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  if (!activeId_) {
    if (pendingCancel_) {
      const Completion<bool> pending = *pendingCancel_;
      co_await pending.result();
    }
    co_return;
  }
  const QString id = *std::exchange(activeId_, std::nullopt);
  const QString kind = activeKind_.value_or(QString());
  activeKind_.reset();
  const Completion<bool> mine;
  const std::optional<Completion<bool>> previous = std::exchange(pendingCancel_, mine);
  std::exception_ptr error;
  try {
    if (kind == QLatin1String(kKindCloud) || kind == QLatin1String(kKindCloudFast)) {
      cloud_->cancel(id);
    } else {
      if (kind == QLatin1String(kKindOcr)) {
        QCoro::Task<OcrCancelReply> cancelling = line_.send(kOcrCancel, OcrCancelRequest{.requestId = id}, id);
        co_await std::move(cancelling);
      } else {
        co_await cancelTranslation(id);
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (previous) co_await previous->result();
  if (alive.alive() && pendingCancel_ && pendingCancel_->sameAs(mine)) pendingCancel_.reset();
  mine.complete(true);
  if (error) std::rethrow_exception(error);
}

QCoro::Task<std::vector<TranslationProfileStatus>> TranslationGateway::profiles() {
  QCoro::Task<TranslationProfilesReply> asking = line_.send(kTranslationProfiles, NoPayload(), nextRequestId());
  TranslationProfilesReply reply = co_await std::move(asking);
  co_return std::move(reply.profiles);
}

QCoro::Task<std::vector<TranslationPairStatus>> TranslationGateway::pairsForProfile(TranslationQualityProfile profile) {
  TranslationPairsRequest request{.profile = profile};
  QCoro::Task<TranslationPairsReply> asking = line_.send(kTranslationPairs, std::move(request), nextRequestId());
  TranslationPairsReply reply = co_await std::move(asking);
  co_return std::move(reply.pairs);
}

QCoro::Task<std::vector<TranslationModelStatusEntry>> TranslationGateway::models() {
  QCoro::Task<TranslationModelsReply> asking = line_.send(kTranslationModels, NoPayload(), nextRequestId());
  TranslationModelsReply reply = co_await std::move(asking);
  co_return std::move(reply.models);
}

QCoro::Task<void> TranslationGateway::modelAction(const Message<TranslationModelRequest, TranslationModelAccepted>& message,
                                                  QString modelId) {
  TranslationModelRequest request{.modelId = std::move(modelId)};
  QCoro::Task<TranslationModelAccepted> asking = line_.send(message, std::move(request), nextRequestId());
  co_await std::move(asking);
}

QCoro::Task<void> TranslationGateway::downloadModel(QString modelId) {
  return modelAction(kTranslationModelDownload, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::retryModelDownload(QString modelId) {
  return modelAction(kTranslationModelRetry, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::uninstallModel(QString modelId) {
  return modelAction(kTranslationModelUninstall, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::cancelModelDownload(QString modelId) {
  return modelAction(kTranslationModelCancel, std::move(modelId));
}

QCoro::Task<void> TranslationGateway::translationResultRendered(std::optional<TranslationTiming> evidence,
                                                                std::optional<QString> parentRequestId, QString requestId,
                                                                bool success) {
  QCoro::Task<DockTranslationRenderedReply> telling =
      line_.send(kTranslationResultRenderedMessage, translationRenderedReport(requestId, parentRequestId, evidence, success),
                 nextRequestId());
  co_await std::move(telling);
}

QCoro::Task<TranslationReply> TranslationGateway::translateCloud(TranslationCloudCall call) {
  const ActiveScope active(*this, call.requestId, kKindCloud);
  // A named request: GCC mishandles a braced temporary inside a co_await expression.
  CloudTranslationRequest request = cloudRequest(call, QStringLiteral("云端翻译·智能版"));
  co_return cloudTranslationReply(co_await cloud_->translate(std::move(request)));
}

QCoro::Task<TranslationReply> TranslationGateway::translateCloudFast(TranslationCloudCall call) {
  const ActiveScope active(*this, call.requestId, kKindCloudFast);
  if (call.providerId.trimmed() != QLatin1String(kFastProvider)) co_return fastCloudUnsupportedProvider();
  if (cloudSourceBlankOrAuto(call.source).isEmpty()) co_return fastCloudSourceLanguageRequired();
  try {
    CloudTranslationRequest request = cloudRequest(call, QStringLiteral("云端翻译·极速版"));
    co_return fastCloudTranslationReply(co_await cloud_->translate(std::move(request)));
  } catch (const CloudTranslationFailure& failure) {
    co_return fastCloudFailure(call, failure);
  }
}

QCoro::Task<std::vector<TranslationCloudProviderRow>> TranslationGateway::cloudModels() {
  const ConfiguredAiCatalog catalog = co_await catalog_.load();
  std::vector<TranslationCloudProviderRow> providers;
  for (const ConfiguredAiProvider& provider : catalog.providers) {
    if (!provider.enabled || !provider.credentialReady) continue;
    std::vector<TranslationCloudModelRow> models;
    for (const ConfiguredAiModel& model : provider.models) {
      if (!model.supportsTranslation()) continue;
      if (model.id.trimmed().toLower() == QLatin1String("texttranslate")) continue;
      models.push_back({.id = model.id,
                        .name = model.name,
                        .supportsTranslation = true,
                        .capabilities = capabilityNames(model.capabilities)});
    }
    if (models.empty()) continue;
    providers.push_back({.providerId = provider.id,
                         .providerName = provider.name,
                         .presetId = provider.presetId,
                         .region = provider.regionId,
                         .credentialReady = provider.credentialReady,
                         .capabilities = capabilityNames(provider.capabilities),
                         .models = std::move(models)});
  }
  co_return providers;
}

}  // namespace app
