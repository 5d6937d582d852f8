#include "app/features/translation/translation_gateway.h"

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/foundation/foundation_message_names.h"
#include "app/core/history/history_message_names.h"
#include "app/core/ocr/ocr_message_names.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "app/core/translation/cloud/cloud_translation_messages.h"
#include "app/core/translation/cloud/cloud_translation_wire.h"
#include "app/core/translation/translation_message_names.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

constexpr const char* kKindTranslation = "translation";
constexpr const char* kKindOcr = "ocr";
constexpr const char* kKindCloud = "cloudTranslation";
constexpr const char* kKindCloudFast = "cloudTranslationFast";
constexpr const char* kFastProvider = "tencent-tokenhub-cn";

std::string utf8(const QString& text) { return text.toStdString(); }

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
  QCoro::Task<Json> asking =
      sendTranslationMessage(call_, kAiChatConfigRequested, Json::object(), QString::number(clock_.wallMicros()));
  const Json reply = co_await std::move(asking);
  if (!reply.is_object()) co_return ConfiguredAiCatalog{};
  co_return configuredAiCatalogFromJson(reply);
}

QCoro::Task<std::optional<QString>> IpcAiProviderCatalogSource::readApiKey(QString providerId) {
  if (!keys_) co_return std::nullopt;
  std::optional<QString> key = co_await keys_->readApiKey(std::move(providerId));
  co_return key;
}

struct TranslationGateway::ActiveScope {
  ActiveScope(TranslationGateway& gateway, QString id, const char* kind) : gateway_(gateway), id_(std::move(id)) {
    gateway_.activeId_ = id_;
    gateway_.activeKind_ = QString::fromLatin1(kind);
  }
  ~ActiveScope() {
    if (gateway_.activeId_ == id_) {
      gateway_.activeId_.reset();
      gateway_.activeKind_.reset();
    }
  }
  TranslationGateway& gateway_;
  QString id_;
};

TranslationGateway::TranslationGateway(Call call, ai::AiApiKeySource* keys, const common::Clock& clock)
    : call_(std::move(call)),
      clock_(clock),
      catalog_(call_, keys, clock),
      cloudCatalog_(call_, keys, clock),
      cloud_(std::make_unique<CloudTranslationService>(cloudCatalog_)) {}

TranslationGateway::~TranslationGateway() = default;

QString TranslationGateway::nextRequestId() {
  return QString::number(clock_.wallMicros()) + QLatin1Char('-') + QString::number(++sequence_);
}

QCoro::Task<Json> TranslationGateway::invoke(MessageName method, Json payload, std::optional<QString> requestId) {
  QCoro::Task<Json> sending = sendTranslationMessage(call_, method, std::move(payload), requestId ? *requestId : nextRequestId());
  Json reply = co_await std::move(sending);
  co_return reply;
}

QCoro::Task<Json> TranslationGateway::failureSafe(MessageName method, Json payload, QString requestId, QString kind,
                                                  Json nonMapReply) {
  const ActiveScope active(*this, requestId, kind == QLatin1String(kKindOcr) ? kKindOcr : kKindTranslation);
  try {
    Json reply = co_await invoke(method, std::move(payload), requestId);
    if (!reply.is_object()) co_return nonMapReply;
    co_return reply;
  } catch (const ChannelError& error) {
    co_return platformTranslationFailure(error.code(), error.details());
  } catch (const std::exception&) {
    co_return stableGatewayFailure();
  }
}

QCoro::Task<Json> TranslationGateway::translate(std::optional<QString> profile, QString source, QString target, QString text) {
  const QString id = nextRequestId();
  Json payload = {{"requestId", utf8(id)}, {"text", utf8(text)}, {"source", utf8(source)}, {"target", utf8(target)}};
  if (profile) payload["profile"] = utf8(*profile);
  return failureSafe(kTranslationTranslateRequested, std::move(payload), id,
                     QString::fromLatin1(kKindTranslation), stableGatewayFailure());
}

QCoro::Task<Json> TranslationGateway::translateWithContext(TranslationSegmentRequest request) {
  Json payload = encodeTranslationSegmentRequest(request);
  return failureSafe(kTranslationTranslateRequested, std::move(payload), request.requestId,
                     QString::fromLatin1(kKindTranslation), stableGatewayFailure());
}

QCoro::Task<Json> TranslationGateway::prewarmTranslation(QString modelId, std::optional<QString> parentRequestId,
                                                         QString profile, QString requestId) {
  Json payload = {{"requestId", utf8(requestId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  payload["modelId"] = utf8(modelId);
  payload["profile"] = utf8(profile);
  return failureSafe(kTranslationPrewarmRequested, std::move(payload), requestId,
                     QString::fromLatin1(kKindTranslation), Json{{"ok", false}, {"code", "badResponse"}});
}

QCoro::Task<Json> TranslationGateway::ocrRecognizeWithContext(QString attemptId, QString imagePath,
                                                              std::optional<QString> parentRequestId, QString requestId) {
  Json payload = {{"requestId", utf8(requestId)}, {"attemptId", utf8(attemptId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  payload["imagePath"] = utf8(imagePath);
  return failureSafe(kOcrRecognizeRequested, std::move(payload), requestId,
                     QString::fromLatin1(kKindOcr), stableGatewayFailure());
}

QCoro::Task<void> TranslationGateway::cancelActive() {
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
      const MessageName method = kind == QLatin1String(kKindOcr) ? kOcrCancelRequested : kTranslationCancelRequested;
      Json payload = {{"requestId", utf8(id)}};
      co_await invoke(method, std::move(payload), id);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (previous) co_await previous->result();
  if (pendingCancel_ && pendingCancel_->sameAs(mine)) pendingCancel_.reset();
  mine.complete(true);
  if (error) std::rethrow_exception(error);
}

QCoro::Task<std::vector<TranslationProfileStatus>> TranslationGateway::profiles() {
  QCoro::Task<Json> asking = invoke(kTranslationProfilesRequested, Json::object());
  const Json reply = co_await std::move(asking);
  co_return decodeTranslationProfileList(reply);
}

QCoro::Task<std::vector<TranslationPairStatus>> TranslationGateway::pairsForProfile(std::optional<QString> profile) {
  Json payload = Json::object();
  if (profile) payload["profile"] = utf8(*profile);
  QCoro::Task<Json> asking = invoke(kTranslationPairsRequested, std::move(payload));
  const Json reply = co_await std::move(asking);
  co_return decodeTranslationPairList(reply);
}

QCoro::Task<std::vector<TranslationModelStatusEntry>> TranslationGateway::models() {
  QCoro::Task<Json> asking = invoke(kTranslationModelsRequested, Json::object());
  const Json reply = co_await std::move(asking);
  co_return decodeTranslationModelList(reply);
}

QCoro::Task<void> TranslationGateway::modelAction(MessageName method, QString modelId) {
  Json payload = {{"modelId", utf8(modelId)}};
  co_await invoke(method, std::move(payload));
}

QCoro::Task<void> TranslationGateway::downloadModel(QString modelId) {
  return modelAction(kTranslationModelDownloadRequested, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::retryModelDownload(QString modelId) {
  return modelAction(kTranslationModelRetryRequested, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::uninstallModel(QString modelId) {
  return modelAction(kTranslationModelUninstallRequested, std::move(modelId));
}
QCoro::Task<void> TranslationGateway::cancelModelDownload(QString modelId) {
  return modelAction(kTranslationModelCancelRequested, std::move(modelId));
}

QCoro::Task<void> TranslationGateway::translationResultRendered(std::optional<Json> evidence,
                                                                std::optional<QString> parentRequestId, QString requestId,
                                                                bool success) {
  Json payload = {{"requestId", utf8(requestId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  if (evidence) payload["evidence"] = *evidence;
  payload["success"] = success;
  co_await invoke(kTranslationResultRendered, std::move(payload));
}

QCoro::Task<Json> TranslationGateway::translateCloud(TranslationCloudCall call) {
  const ActiveScope active(*this, call.requestId, kKindCloud);
  // A named request: GCC mishandles a braced temporary inside a co_await expression.
  CloudTranslationRequest request = cloudRequest(call, QStringLiteral("云端翻译·智能版"));
  Json reply = encodeCloudTranslationOutcome(co_await cloud_->translate(std::move(request)));
  co_return reply;
}

QCoro::Task<Json> TranslationGateway::translateCloudFast(TranslationCloudCall call) {
  const ActiveScope active(*this, call.requestId, kKindCloudFast);
  if (call.providerId.trimmed() != QLatin1String(kFastProvider))
    co_return Json{{"ok", false}, {"code", "unsupportedProvider"}, {"cloudMode", "fast"}, {"error", "当前云端翻译供应商不支持极速版"}};
  if (cloudSourceBlankOrAuto(call.source).isEmpty())
    co_return Json{{"ok", false},
                   {"code", "sourceLanguageRequired"},
                   {"cloudMode", "fast"},
                   {"error", "云端翻译·极速版需要先选择源语言"}};
  try {
    CloudTranslationRequest request = cloudRequest(call, QStringLiteral("云端翻译·极速版"));
    Json reply = encodeCloudTranslationOutcome(co_await cloud_->translate(std::move(request)));
    if (!reply.is_object()) reply = Json{{"ok", false}, {"code", "emptyResponse"}};
    reply["cloudMode"] = "fast";
    co_return reply;
  } catch (const CloudTranslationFailure& failure) {
    const std::string code = utf8(cloudTranslationFailureCodeName(failure.code()));
    Json reply = {{"ok", false},         {"code", code},
                  {"failureCode", code}, {"cloudMode", "fast"},
                  {"providerId", utf8(call.providerId)},
                  {"modelId", utf8(call.modelId)},
                  {"requestId", utf8(call.requestId)},
                  {"error", utf8(failure.userMessage())}};
    if (const auto& provider = failure.providerFailure()) {
      if (provider->statusCode()) reply["providerStatusCode"] = *provider->statusCode();
      if (provider->providerResponseBody()) reply["providerResponseBody"] = utf8(*provider->providerResponseBody());
    }
    reply.update(cloudProviderFailureMetadata(failure.providerFailure()));
    co_return reply;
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
