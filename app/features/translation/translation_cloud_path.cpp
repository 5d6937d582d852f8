// The cloud branch of the translate workflow: consent and configuration, the request and its reply.
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_reply_rules.h"

namespace app {

namespace {

QString cloudFailureMessage(const TranslationReply& reply) {
  const QString code = reply.code.value_or(QString());
  if (code == QLatin1String("configurationMissing")) return QStringLiteral("请先在设置中配置云端翻译 API Key 和模型。");
  if (code == QLatin1String("authenticationFailed")) return QStringLiteral("云端翻译 API Key 无效或无权访问当前模型。");
  if (code == QLatin1String("rateLimited")) return QStringLiteral("云端翻译请求过于频繁，请稍后重试。");
  if (code == QLatin1String("timedOut")) return QStringLiteral("云端翻译响应超时，请稍后重试。");
  if (code == QLatin1String("cancelled")) return QStringLiteral("云端翻译已取消。");
  if (code == QLatin1String("invalidJson") || code == QLatin1String("invalidOutput") || code == QLatin1String("wrongTargetLanguage"))
    return QStringLiteral("云端翻译输出未通过格式或语言校验，请重试。");
  if (reply.error && !reply.error->isEmpty()) return *reply.error;
  return QStringLiteral("云端翻译服务暂时不可用，请稍后重试。");
}

}  // namespace

QCoro::Task<void> TranslationController::translateCloud(QString workflowId, int generation, QString sourceText,
                                                        std::int64_t revision) {
  const Stale stale = staleTest(generation);
  if (!cloudConsentGiven_) {
    const QString message = QStringLiteral("首次使用云端翻译前请确认上传文本和可能产生的费用");
    markWorkflowFinished(workflowId, failedTranslationReply(QStringLiteral("cloudConsentRequired"), message));
    fail(message);
    co_return;
  }
  if (!state_.cloudProviderId || !state_.cloudModelId) {
    const QString message = QStringLiteral("请先选择云端翻译供应商和模型");
    markWorkflowFinished(workflowId, failedTranslationReply(QStringLiteral("cloudNotConfigured"), message));
    fail(message);
    co_return;
  }
  const TranslationMode mode = state_.translationMode;
  const QString providerId = *state_.cloudProviderId;
  const QString modelId = *state_.cloudModelId;
  const QString source = state_.sourceLanguageCode.value_or(state_.sourceLanguage);
  const QString target = state_.targetLanguageCode ? *state_.targetLanguageCode
                         : state_.targetLanguage == QString::fromUtf8(kTranslationAutoTarget) ? QStringLiteral("en")
                                                                                           : state_.targetLanguage;
  update({.status = TranslationStatus::translating, .clearRequestFailure = true});
  const TranslationCloudCall call{modelId, providerId, workflowId + QStringLiteral(":cloud-") + QString::number(generation),
                                  source, target, sourceText};
  const qint64 startedMs = d_.clock->monotonicMillis();
  TranslationReply reply;
  try {
    // Two statements: GCC mishandles co_await inside a conditional expression.
    if (mode == TranslationMode::cloudFast) reply = co_await d_.gateway->translateCloudFast(call);
    else reply = co_await d_.gateway->translateCloud(call);
  } catch (const std::exception& e) {
    reply = failedTranslationReply(QStringLiteral("providerUnavailable"), QString::fromUtf8(e.what()));
  }
  if (stale() || state_.sourceRevision != revision) co_return;
  TranslationProgressiveState progress = state_.progressive;
  progress.allSegmentsRenderedMs = d_.clock->monotonicMillis() - startedMs;

  const bool ok = reply.ok;
  const QString text = reply.text ? *reply.text : reply.translation.value_or(QString());
  if (ok && text.trimmed().isEmpty()) {
    reply.ok = false;
    reply.code = QStringLiteral("emptyResponse");
    reply.error = QStringLiteral("云端翻译返回了空译文");
    markWorkflowFinished(workflowId, reply);
    update({.status = TranslationStatus::failed, .error = QStringLiteral("云端翻译返回了空译文"), .progressive = progress,
            .clearProvenance = true});
  } else if (ok) {
    markWorkflowFinished(workflowId, reply);
    const TranslationModelCapabilities* caps = currentCapabilities().get();
    std::optional<QString> detected = reply.detectedSourceLanguage;
    if (!detected || detected->isEmpty()) detected = reply.provenance.sourceLanguage;
    if (!detected || detected->isEmpty()) detected = source;
    const std::optional<QString> code = cloudLanguageCode(*detected, caps);
    std::optional<QString> warning;
    if (reply.warnings) warning = reply.warnings->join(QStringLiteral("；"));
    const QString method = mode == TranslationMode::cloudFast ? QStringLiteral("tencentTmt") : QStringLiteral("cloudModel");
    TranslationState::Changes c{.status = TranslationStatus::success,
                                .detectedLanguage = cloudLanguageLabel(*detected, caps),
                                .detectedLanguageCode = code,
                                .languageDetectionMethod = method,
                                .machineTranslation = text,
                                .editedTranslation = text,
                                .translatedFromRevision = revision,
                                .qualityWarning = warning,
                                .automaticallyEscalated = false,
                                .effectiveModelId = QStringLiteral("cloud:") + providerId + QLatin1Char(':') + modelId,
                                .fallbackUsed = false,
                                .provenanceSourceLanguage = code ? code : detected,
                                .provenanceTargetLanguage = target,
                                .provenanceDetectionMethod = method,
                                .usedOpenCc = false,
                                .progressive = progress,
                                .clearDetectedLanguageCode = !code,
                                .clearError = true,
                                .clearQualityWarning = !warning,
                                .clearProvenance = true};
    update(c);
  } else {
    markWorkflowFinished(workflowId, reply);
    const std::optional<int> status = reply.providerStatusCode;
    const std::optional<QString>& body = reply.providerResponseBody;
    std::optional<QString> failureCode = reply.providerErrorCode;
    if (failureCode) failureCode = failureCode->trimmed();
    if (!failureCode || failureCode->isEmpty()) failureCode = reply.code;
    update({.status = TranslationStatus::failed,
            .error = cloudFailureMessage(reply),
            .cloudFailureCode = failureCode,
            .requestFailureStatusCode = status,
            .requestFailureResponseBody = body,
            .progressive = progress,
            .clearRequestFailure = !status && !body,
            .clearProvenance = true});
  }
}

}  // namespace app
