// The controller's state, its recognition flow with the stale checks, and the input operations.
#include "app/features/ocr/ocr_controller.h"

#include "app/core/capture/image_file_job.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "common/json_fields.h"
#include "common/timeout.h"

namespace app {

namespace {

// A picture to recognise from the start: no text, error or result of the one before stays.
OcrState::Changes recognizingAnew(PictureInputChange picture, std::int64_t revision) {
  return {.picture = std::move(picture),
          .status = OcrStatus::recognizing,
          .recognizedText = QString(),
          .editedText = QString(),
          .manuallyEdited = false,
          .requestRevision = revision,
          .clearError = true,
          .clearCompletedProvenance = true,
          .clearResultMetadata = true};
}

}  // namespace

struct OcrController::RequestContext {
  QString sessionId;
  std::optional<QString> assetId;
  std::optional<std::int64_t> revision;
  QString modelId;
  OcrSource source;
  std::optional<OcrCloudTier> cloudTier;
  std::optional<QString> providerId;
  std::optional<QString> cloudModelId;
  std::int64_t serial = 0;
};

OcrController::OcrController(OcrControllerDependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)), consent_(d_.prefs, d_.askCloudConsent) {
  state_.sessionId = QStringLiteral("ocr-") + QString::number(d_.clock->wallMicros());
  restoreStoredModel();
  restoreStoredCloudSelection();
  refreshPipelines();
}

OcrController::~OcrController() {
  disposed_ = true;
  *alive_ = false;
  if (activeCancelToken_) activeCancelToken_->second.cancel(QStringLiteral("OCR controller disposed"));
}

void OcrController::setState(OcrState next) {
  OcrState previous = std::exchange(state_, std::move(next));
  emit stateChanged(previous, state_);
}

OcrController::RequestContext OcrController::captureContext() const {
  RequestContext c;
  c.sessionId = state_.sessionId;
  if (state_.input) {
    c.assetId = state_.input->assetId;
    c.revision = state_.input->revision;
  }
  c.modelId = state_.modelId;
  c.source = state_.source;
  c.cloudTier = state_.cloudTier;
  if (cloudOption_) {
    c.providerId = cloudOption_->providerId;
    c.cloudModelId = cloudOption_->cloudModelId;
  }
  c.serial = requestSerial_;
  return c;
}

bool OcrController::isStale(const RequestContext& c) const {
  if (!*alive_) return true;
  const RequestContext now = captureContext();
  return now.sessionId != c.sessionId || now.assetId != c.assetId || now.revision != c.revision ||
         now.modelId != c.modelId || now.source != c.source || now.providerId != c.providerId ||
         now.cloudModelId != c.cloudModelId || now.cloudTier != c.cloudTier || now.serial != c.serial;
}

void OcrController::fail(const QString& message, OcrState::Changes changes) {
  ++requestSerial_;
  changes.status = OcrStatus::failed;
  changes.error = message;
  update(changes);
}

void OcrController::replaceRequest() {
  ++requestSerial_;
  cancelCloudRequest(QStringLiteral("OCR request replaced"));
}

void OcrController::cancelCloudRequest(const QString& reason) {
  if (!activeCancelToken_) return;
  common::CancelToken token = activeCancelToken_->second;
  activeCancelToken_.reset();
  token.cancel(reason);
}

QCoro::Task<void> OcrController::recognize(bool overwriteEdited, std::optional<QString> requestIdOverride) {
  if (!state_.input) co_return;
  if (state_.manuallyEdited && !overwriteEdited) co_return;
  ++requestSerial_;
  const RequestContext context = captureContext();
  const QString pipeline = OcrModelCatalog::pipelineIdFor(state_.modelId);
  const QString requestId =
      requestIdOverride ? *requestIdOverride : state_.sessionId + QLatin1Char(':') + QString::number(context.serial);
  update({.status = OcrStatus::recognizing,
          .clearError = true,
          .clearRequestFailure = true,
          .clearCompletedProvenance = true,
          .clearResultMetadata = true});
  const ToolInput input = *state_.input;
  const QString text = input.text ? input.text->trimmed() : QString();
  if (!text.isEmpty()) {
    // A text input needs no OCR.
    if (!isStale(context))
      update({.status = OcrStatus::success,
              .source = context.source,
              .recognizedText = text,
              .editedText = text,
              .manuallyEdited = false,
              .clearCompletedProvenance = true});
    co_return;
  }
  if (input.path.isEmpty()) {
    if (!isStale(context))
      update({.status = OcrStatus::empty,
              .source = context.source,
              .recognizedText = QString(),
              .editedText = QString(),
              .manuallyEdited = false});
    co_return;
  }
  if (context.source == OcrSource::cloud) {
    QCoro::Task<void> next = recognizeCloud(input, context, context.cloudTier.value_or(OcrCloudTier::intelligent));
    co_await std::move(next);
    co_return;
  }
  QCoro::Task<void> next = recognizeLocal(input, context, pipeline, requestId);
  co_await std::move(next);
}

QCoro::Task<void> OcrController::recognizeLocal(ToolInput input, RequestContext context, QString pipeline,
                                                QString requestId) {
  const auto installed = state_.pipelineInstalled.find(pipeline);
  if (installed != state_.pipelineInstalled.end() && !installed->second) {
    update({.status = OcrStatus::modelMissing,
            .recognizedText = QString(),
            .editedText = QString(),
            .manuallyEdited = false,
            .clearError = true,
            .clearCompletedProvenance = true});
    co_return;
  }
  if (!d_.gateway) {
    if (!isStale(context)) update({.status = OcrStatus::failed, .error = QStringLiteral("OCR 服务不可用")});
    co_return;
  }
  const auto alive = alive_;
  OcrRecognizeReply reply;
  std::optional<QString> failureCode;
  try {
    QCoro::Task<OcrRecognizeReply> call = d_.gateway->recognize(input.path, pipeline, requestId);
    QCoro::Task<OcrRecognizeReply> limited = common::withTimeout(std::move(call), d_.recognizeLimit, *d_.clock);
    reply = co_await std::move(limited);
  } catch (const common::TimeoutError&) {
    failureCode = QStringLiteral("ocrTimedOut");
  } catch (...) {
    failureCode = QStringLiteral("inferenceUnavailable");
  }
  if (!*alive || isStale(context)) co_return;
  if (failureCode) {
    fail(ocrFailureMessageForCode(*failureCode));
    co_return;
  }
  applyLocalReply(reply, input, pipeline, requestId);
}

void OcrController::applyLocalReply(const OcrRecognizeReply& reply, const ToolInput& input, const QString& pipeline,
                                    const QString& requestId) {
  // A reply for another request or pipeline, or without a model version, is not this request's
  // answer: the request ends instead of waiting for one that never comes.
  const std::optional<QString>& replyRequestId = reply.requestId;
  const std::optional<QString>& modelVersion = reply.modelVersion;
  if ((replyRequestId && *replyRequestId != requestId) || (reply.pipelineId && *reply.pipelineId != pipeline) ||
      (modelVersion && modelVersion->isEmpty())) {
    fail(ocrFailureMessageForCode(QStringLiteral("badResponse")));
    return;
  }
  const std::optional<std::int64_t> duration = clampedOcrCount(reply.elapsedMs);
  if (!reply.ok) {
    if (reply.code == QLatin1String("modelMissing")) {
      update({.status = OcrStatus::modelMissing,
              .recognizedText = QString(),
              .editedText = QString(),
              .manuallyEdited = false});
    } else {
      update({.status = OcrStatus::failed, .error = ocrFailureMessageForCode(reply.code.value_or(QString()))});
    }
    return;
  }
  const QString text = reply.text.trimmed();
  if (text.isEmpty()) {
    update({.status = OcrStatus::empty,
            .source = OcrSource::local,
            .recognizedText = QString(),
            .editedText = QString(),
            .manuallyEdited = false,
            .durationMs = duration,
            .clearResultMetadata = true});
    return;
  }
  const QString completedId = replyRequestId.value_or(requestId);
  lastLocalImagePath_ = input.path;
  lastLocalRequestId_ = completedId;
  lastLocalLines_ = reply.lines;
  update({.status = OcrStatus::success,
          .source = OcrSource::local,
          .recognizedText = text,
          .editedText = text,
          .manuallyEdited = false,
          .completedPipelineId = pipeline,
          .completedModelVersion = modelVersion,
          .completedRequestId = completedId,
          .durationMs = duration,
          .clearResultMetadata = true});
}

// --- Cloud ---

std::pair<int, common::CancelToken> OcrController::newCloudToken() {
  cancelCloudRequest(QStringLiteral("OCR request replaced"));
  activeCancelToken_ = std::make_pair(++tokenCounter_, common::CancelToken());
  return *activeCancelToken_;
}

void OcrController::dropCloudToken(int id) {
  if (activeCancelToken_ && activeCancelToken_->first == id) activeCancelToken_.reset();
}

QCoro::Task<std::optional<std::pair<int, common::CancelToken>>> OcrController::consentedCloudToken(
    QString providerId, QString label, RequestContext context) {
  const auto alive = alive_;
  QCoro::Task<bool> asking = consent_.ensure(providerId, label);
  const bool agreed = co_await std::move(asking);
  if (!*alive) co_return std::nullopt;
  if (!agreed && !isStale(context))
    fail(QStringLiteral("未确认上传图片，云端 OCR 未发送"), {.source = OcrSource::cloud, .clearResultMetadata = true});
  if (!agreed || isStale(context)) co_return std::nullopt;
  co_return newCloudToken();
}

QCoro::Task<void> OcrController::recognizeCloud(ToolInput input, RequestContext context, OcrCloudTier tier) {
  if (tier == OcrCloudTier::professional) {
    QCoro::Task<void> next = recognizeProfessional(std::move(input), context);
    co_await std::move(next);
    co_return;
  }
  if (!cloudOption_ || !d_.cloud) {
    if (!isStale(context)) fail(QStringLiteral("请先选择可用的云端 OCR 模型"));
    co_return;
  }
  const CloudOcrModelOption option = *cloudOption_;
  QCoro::Task<std::optional<std::pair<int, common::CancelToken>>> asking =
      consentedCloudToken(option.providerId, option.label, context);
  const std::optional<std::pair<int, common::CancelToken>> cloudToken = co_await std::move(asking);
  if (!cloudToken) co_return;
  const int tokenId = cloudToken->first;
  const common::CancelToken token = cloudToken->second;
  const auto alive = alive_;
  std::optional<CloudOcrResult> result;
  std::optional<CloudOcrFailure> failure;
  bool unexpected = false;
  try {
    QCoro::Task<CloudOcrResult> call = d_.cloud->recognize(token, input, option.cloudModelId, option.providerId);
    result = co_await std::move(call);
  } catch (const CloudOcrFailure& f) {
    failure = f;
  } catch (...) {
    unexpected = true;
  }
  if (!*alive) co_return;
  dropCloudToken(tokenId);
  if (isStale(context)) co_return;
  if (result) {
    const bool empty = result->text.isEmpty();
    update({.status = empty ? OcrStatus::empty : OcrStatus::success,
            .source = OcrSource::cloud,
            .recognizedText = result->text,
            .editedText = result->text,
            .manuallyEdited = false,
            .providerId = result->providerId,
            .modelAlias = result->modelAlias,
            .durationMs = clampedOcrCount(static_cast<double>(result->elapsedMs))});
    co_return;
  }
  if (failure) {
    if (failure->code() == CloudOcrFailureCode::cancelled) co_return;
    ++requestSerial_;
    OcrState::Changes changes{
        .status = failure->code() == CloudOcrFailureCode::emptyResponse ? OcrStatus::empty : OcrStatus::failed,
        .source = OcrSource::cloud,
        .error = failure->userMessage(),
        .clearResultMetadata = true};
    const std::optional<ai::AiGatewayFailure>& providerFailure = failure->providerFailure();
    if (providerFailure && providerFailure->hasProviderResponse()) changes.requestFailure = providerFailure;
    else changes.clearRequestFailure = true;
    update(changes);
    co_return;
  }
  if (unexpected)
    fail(QStringLiteral("云端 OCR 服务暂不可用，请稍后重试"), {.source = OcrSource::cloud, .clearResultMetadata = true});
}

QCoro::Task<void> OcrController::recognizeProfessional(ToolInput input, RequestContext context) {
  if (!d_.professional) {
    if (!isStale(context))
      fail(QStringLiteral("腾讯云专业 OCR 服务暂不可用，请前往设置配置供应商"),
           {.source = OcrSource::cloud, .clearResultMetadata = true});
    co_return;
  }
  QCoro::Task<std::optional<std::pair<int, common::CancelToken>>> asking =
      consentedCloudToken(QStringLiteral("tencent-cloud-professional-cn"), QStringLiteral("腾讯云专业 OCR"), context);
  const std::optional<std::pair<int, common::CancelToken>> cloudToken = co_await std::move(asking);
  if (!cloudToken) co_return;
  const int tokenId = cloudToken->first;
  const common::CancelToken token = cloudToken->second;
  const auto alive = alive_;
  std::optional<TencentOcrResult> result;
  std::optional<QString> failureMessage;
  bool cancelled = false;
  try {
    // The whole image is read off the GUI thread.
    ImageFileJob read;
    read.readPath = input.path;
    const ImageFileResult image = co_await runImageFileJob(std::move(read));
    if (!*alive) co_return;
    QCoro::Task<TencentOcrResult> call = d_.professional->recognize(token, image.png);
    result = co_await std::move(call);
  } catch (const TencentCloudFailure& f) {
    cancelled = f.cancelled();
    failureMessage = f.userMessage();
  } catch (...) {
    failureMessage = QStringLiteral("腾讯云专业 OCR 服务暂不可用，请稍后重试");
  }
  if (!*alive) co_return;
  dropCloudToken(tokenId);
  if (isStale(context) || cancelled) co_return;
  if (result) {
    update({.status = result->text.trimmed().isEmpty() ? OcrStatus::empty : OcrStatus::success,
            .source = OcrSource::cloud,
            .cloudTier = OcrCloudTier::professional,
            .recognizedText = result->text,
            .editedText = result->text,
            .manuallyEdited = false,
            .providerId = QStringLiteral("tencent-cloud-professional-cn"),
            .modelAlias = QStringLiteral("腾讯云专业 OCR"),
            .durationMs = clampedOcrCount(static_cast<double>(result->elapsedMs))});
    co_return;
  }
  fail(*failureMessage,
       {.source = OcrSource::cloud, .cloudTier = OcrCloudTier::professional, .clearResultMetadata = true});
}

// --- Inputs ---

QCoro::Task<void> OcrController::acceptInput(ToolInput input, std::optional<QString> agentRequestId,
                                             std::optional<HistoryToolContext> history,
                                             std::optional<QString> requestId) {
  replaceRequest();
  const std::int64_t revision = input.revision;
  OcrState::Changes changes = recognizingAnew({.originalInput = input, .input = input, .clearCropRect = true}, revision);
  changes.history = history;
  changes.agentRequestId = agentRequestId;
  changes.clearHistory = !history;
  changes.clearAgentRequestId = !agentRequestId;
  update(changes);
  QCoro::Task<void> next = recognize(false, std::move(requestId));
  co_await std::move(next);
}

QCoro::Task<void> OcrController::acceptCroppedInput(ToolInput crop, QRectF rectOnOriginal) {
  replaceRequest();
  const std::int64_t revision = crop.revision;
  update(recognizingAnew({.input = std::move(crop), .cropRectOnOriginal = rectOnOriginal}, revision));
  QCoro::Task<void> next = recognize();
  co_await std::move(next);
}

QCoro::Task<void> OcrController::restoreOriginalInput() {
  if (!state_.originalInput) co_return;
  replaceRequest();
  const ToolInput original = *state_.originalInput;
  update(recognizingAnew({.input = original, .clearCropRect = true}, original.revision));
  QCoro::Task<void> next = recognize();
  co_await std::move(next);
}

void OcrController::clearInput() {
  replaceRequest();
  update({.picture = {.clearOriginalInput = true, .clearInput = true, .clearCropRect = true},.status = OcrStatus::idle,
          .recognizedText = QString(),
          .editedText = QString(),
          .manuallyEdited = false,
          .clearCompletedProvenance = true,
          .clearResultMetadata = true});
}

void OcrController::editText(QString text) { update({.editedText = std::move(text), .manuallyEdited = true}); }

void OcrController::selectLanguage(QString label) { update({.language = std::move(label)}); }

void OcrController::dismissRequestFailure() {
  if (state_.requestFailure) update({.clearRequestFailure = true});
}

}  // namespace app
