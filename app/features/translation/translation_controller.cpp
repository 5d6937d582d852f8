// The controller's state, its helpers and the translate workflow.
#include "app/features/translation/translation_controller.h"

#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/translation/translation_reply_rules.h"
#include "common/log.h"
#include "common/timeout.h"

namespace app {

TranslationController::TranslationController(TranslationControllerDependencies dependencies, QObject* parent)
    : QObject(parent),
      d_(std::move(dependencies)),
      identifier_(std::make_shared<CompactLatinLanguageClassifier>()) {
  state_.sessionId = QStringLiteral("translation-") + QString::number(d_.clock->wallMicros());
  sourceEditDebounce_.setSingleShot(true);
  sourceEditDebounce_.setInterval(d_.sourceEditDebounce);
  connect(&sourceEditDebounce_, &QTimer::timeout, this, [this] {
    if (pendingSourceEdit_) detach(translate(TranslationTrigger::sourceEdit));
  });
  detach([](TranslationController* self) -> QCoro::Task<void> {
    const auto alive = self->alive_;
    const Completion<bool> done = self->initialized_;
    co_await self->restorePreferences();
    if (*alive) co_await self->refreshStatus();
    done.complete(true);
  }(this));
}

TranslationController::~TranslationController() {
  *alive_ = false;
  initialized_.complete(false);
}

QCoro::Task<void> TranslationController::initialized() const {
  const Completion<bool> done = initialized_;
  co_await done.result();
}

void TranslationController::setState(TranslationState next) {
  TranslationState previous = std::exchange(state_, std::move(next));
  emit stateChanged(previous, state_);
}

void TranslationController::detach(QCoro::Task<void> task) {
  [](QCoro::Task<void> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      common::debugLog("translation", QStringLiteral("background step failed: ") + QString::fromUtf8(e.what()));
    }
  }(std::move(task));
}

TranslationController::Stale TranslationController::staleTest(int generation) const {
  return [alive = alive_, this, generation, session = state_.sessionId] {
    return !*alive || translationGeneration_ != generation || state_.sessionId != session;
  };
}

void TranslationController::supersede() {
  sourceEditDebounce_.stop();
  ++translationGeneration_;
}

QCoro::Task<void> TranslationController::cancelActiveTranslation() {
  if (!d_.gateway) co_return;
  try {
    co_await d_.gateway->cancelActive();
  } catch (const std::exception& e) {
    common::debugLog("translation", QStringLiteral("cancel failed: ") + QString::fromUtf8(e.what()));
  }
}

SharedTranslationCapabilities TranslationController::currentCapabilities() const {
  if (state_.currentCapabilities) return state_.currentCapabilities;
  if (const auto spec = TranslationModelCatalog::specForModelId(state_.selectedModelId))
    return std::make_shared<const TranslationModelCapabilities>(spec->capabilities());
  return nullptr;
}

void TranslationController::fail(const QString& message) {
  update({.status = TranslationStatus::failed, .error = message, .clearProvenance = true});
}

void TranslationController::dismissRequestFailure() {
  if (state_.requestFailureStatusCode || state_.requestFailureResponseBody) update({.clearRequestFailure = true});
}

// Called before the workflow's final state is set, so whoever watches that state already finds its
// request id and timing.
void TranslationController::markWorkflowFinished(const QString& workflowId, const TranslationReply& reply) {
  lastWorkflowRequestId_ = workflowId;
  if (reply.timing) {
    lastTranslationTiming_ = *reply.timing;
  } else {
    TranslationTiming timing;
    timing.facts = {.requestId = workflowId,
                    .inputUtf8Bytes = state_.editedSourceText.toUtf8().size(),
                    .failureCode = reply.code,
                    .success = false};
    lastTranslationTiming_ = std::move(timing);
  }
  nextRequestId_.reset();
}

QCoro::Task<void> TranslationController::translate(TranslationTrigger trigger) {
  if (!state_.input && state_.editedSourceText.trimmed().isEmpty()) co_return;
  sourceEditDebounce_.stop();
  if (pendingSourceEdit_) {
    trigger = TranslationTrigger::sourceEdit;
    pendingSourceEdit_ = false;
  }
  const auto alive = alive_;
  const int n = ++translationGeneration_;
  const Stale stale = staleTest(n);
  co_await cancelActiveTranslation();
  if (stale()) co_return;

  // Same-language check.
  const SharedTranslationCapabilities capabilities = currentCapabilities();
  const std::optional<QString> sourceCode =
      state_.sourceLanguageCode ? state_.sourceLanguageCode
                                : (capabilities ? capabilities->codeFor(state_.sourceLanguage) : std::nullopt);
  const std::optional<QString> targetCode =
      state_.targetLanguageCode ? state_.targetLanguageCode
                                : (capabilities ? capabilities->codeFor(state_.targetLanguage) : std::nullopt);
  if (state_.targetLanguageExplicit && sourceCode && targetCode && *sourceCode == *targetCode &&
      state_.targetLanguage != QString::fromUtf8(kTranslationAutoTarget)) {
    fail(QStringLiteral("源语言和目标语言相同，无法翻译"));
    co_return;
  }

  const std::optional<ToolInput> input = state_.input;
  const QString workflowId = nextRequestId_ ? *nextRequestId_
                                            : QStringLiteral("translation-%1-%2").arg(d_.clock->wallMicros()).arg(n);
  nextRequestId_.reset();
  lastWorkflowRequestId_.reset();
  lastTranslationTiming_.reset();

  TranslationGatewayApi* gateway = d_.gateway;
  if (!gateway) {
    fail(QStringLiteral("翻译服务不可用"));
    co_return;
  }

  // The model to prewarm: the selection when it belongs to the profile, else the profile's default.
  const auto selectedSpec = TranslationModelCatalog::specForModelId(state_.selectedModelId);
  const QString prewarmModel = selectedSpec && selectedSpec->profile() == state_.profile
                                   ? state_.selectedModelId
                                   : defaultTranslationModelId(state_.profile);
  const TranslationQualityProfile profile = state_.profile;
  const auto startPrewarm = [gateway, prewarmModel, profile, workflowId,
                              parent = parentRequestId_]() -> QCoro::Task<TranslationReply> {
    try {
      TranslationReply reply =
          co_await gateway->prewarmTranslation(prewarmModel, parent, profile, workflowId + QStringLiteral(":prewarm"));
      co_return reply;
    } catch (const std::exception&) {
      co_return TranslationReply{};
    }
  };

  std::optional<InferencePlanBackend> backend;
  std::vector<TranslationOcrBlock> blocks;
  const bool textPath = !input || input->kind == ToolInputKind::text || !state_.editedSourceText.isEmpty();
  if (textPath) {
    if (!state_.isCloud() && !state_.editedSourceText.trimmed().isEmpty()) {
      QCoro::Task<TranslationReply> prewarm = startPrewarm();
      update({.status = TranslationStatus::translating, .clearError = true, .clearRequestFailure = true});
      if (!co_await waitForModelReady(prewarm, stale, workflowId, backend)) co_return;
    }
  } else {
    if (input->path.isEmpty()) {
      markWorkflowFinished(workflowId, failedTranslationReply(QStringLiteral("imageInputUnavailable")));
      fail(QStringLiteral("图片输入不可用"));
      co_return;
    }
    update({.status = TranslationStatus::extractingText});
    const TranslationReply reply = co_await recognizeImage(*input, workflowId, n);
    if (stale()) co_return;
    if (!reply.ok) {
      markWorkflowFinished(workflowId, reply);
      const QString code = reply.code.value_or(QString());
      if (code == QLatin1String("modelMissing")) {
        update({.status = TranslationStatus::packageMissing, .clearProvenance = true});
      } else {
        fail(ocrFailureMessageForCode(code));
      }
      co_return;
    }
    const QString text = trimmedReplyText(reply);
    if (text.isEmpty()) {
      markWorkflowFinished(workflowId, reply);
      fail(QStringLiteral("未从图片中识别到文字"));
      co_return;
    }
    const bool multilingual = isMultilingualBreakdown(reply.languageCounts);
    TranslationState::Changes changes{.recognizedSourceText = text, .editedSourceText = text,
                                      .sourceRevision = state_.sourceRevision + 1};
    if (!multilingual && reply.languageReliable && reply.detectedLanguage && !reply.detectedLanguage->isEmpty())
      changes.detectedLanguageCode = reply.detectedLanguage;
    changes.languageDetectionMethod = multilingual ? std::optional<QString>(QStringLiteral("mixed"))
                                                   : reply.languageDetectionMethod;
    update(changes);
    blocks = translationOcrBlocks(text, reply.lineTexts);
    if (!state_.isCloud()) {
      QCoro::Task<TranslationReply> prewarm = startPrewarm();
      update({.status = TranslationStatus::translating});
      if (!co_await waitForModelReady(prewarm, stale, workflowId, backend)) co_return;
    }
  }

  const std::int64_t revision = state_.sourceRevision;
  update({.status = TranslationStatus::translating});
  const QString sourceText = state_.editedSourceText.trimmed();
  if (sourceText.isEmpty()) {
    markWorkflowFinished(workflowId, failedTranslationReply(QStringLiteral("emptyInput")));
    fail(QStringLiteral("请输入原文"));
    co_return;
  }
  if (state_.isCloud()) {
    co_await translateCloud(workflowId, n, sourceText, revision);
    co_return;
  }

  // Local: by language runs when the source is detected automatically.
  std::vector<TextLanguageRun> runs;
  QStringList runLanguages;
  if (!state_.sourceLanguageCode && state_.sourceLanguage == QString::fromUtf8(kTranslationAutoSource)) {
    runs = TextLanguageStatistics::runs(sourceText, &identifier_);
    for (const TextLanguageRun& run : runs)
      if (run.code && !run.text.trimmed().isEmpty() && !runLanguages.contains(*run.code)) runLanguages.push_back(*run.code);
  }
  const SharedTranslationCapabilities caps = currentCapabilities();
  std::optional<QString> source = state_.sourceLanguageCode;
  if (!source && caps) {
    if (runLanguages.size() == 1 && runLanguages[0] != QLatin1String("en") && caps->sourceCodes().contains(runLanguages[0]))
      source = runLanguages[0];
    else if (state_.detectedLanguageCode && caps->sourceCodes().contains(*state_.detectedLanguageCode))
      source = state_.detectedLanguageCode;
  }
  const QString attemptId = workflowId + QStringLiteral(":translation-") + QString::number(n);
  TranslationReply reply;
  if (runLanguages.size() < 2) {
    const QString target = !state_.targetLanguageExplicit ? QString::fromUtf8(kTranslationAutoTarget)
                                                          : state_.targetLanguageCode.value_or(state_.targetLanguage);
    reply = co_await translateWithAdaptivePlan(attemptId, std::move(blocks), backend, workflowId,
                                               source.value_or(QString::fromUtf8(kTranslationAutoSource)), sourceText, stale,
                                               target, trigger);
  } else {
    reply = co_await translateMixedLanguageText(attemptId, backend, workflowId, std::move(runs), sourceText, stale,
                                                targetLanguageForMixedText(targetCode), trigger);
  }
  if (stale() || state_.sourceRevision != revision) co_return;
  markWorkflowFinished(workflowId, reply);
  if (reply.ok && !trimmedReplyText(reply).isEmpty()) {
    applyLocalReply(reply, revision);
  } else if (reply.ok) {
    update({.status = TranslationStatus::failed, .error = QStringLiteral("翻译失败，请重试。")});
  } else {
    applyLocalFailure(reply);
  }
}

QCoro::Task<TranslationReply> TranslationController::recognizeImage(ToolInput input, QString workflowId, int generation) {
  try {
    TranslationReply reply = co_await common::withTimeout(
        d_.gateway->ocrRecognizeWithContext(workflowId + QStringLiteral(":ocr-") + QString::number(generation), input.path,
                                            parentRequestId_, workflowId),
        d_.ocrLimit, *d_.clock);
    co_return reply;
  } catch (const common::TimeoutError&) {
    co_return failedTranslationReply(QStringLiteral("ocrTimedOut"), QStringLiteral("当前选区识别超时，请重试。"));
  } catch (const std::exception&) {
    co_return failedTranslationReply(QStringLiteral("inferenceUnavailable"), QStringLiteral("原文提取服务暂不可用，请重试。"));
  }
}

QCoro::Task<bool> TranslationController::waitForModelReady(QCoro::Task<TranslationReply>& prewarm, Stale stale,
                                                           QString workflowId, std::optional<InferencePlanBackend>& backend) {
  const TranslationReply reply = co_await std::move(prewarm);
  if (stale()) co_return false;
  if (!reply.ok && reply.code != QStringLiteral("not_supported")) {
    markWorkflowFinished(workflowId, reply);
    const std::optional<QString> failureCode = reply.failureCode ? reply.failureCode : reply.code;
    if (failureCode == QStringLiteral("packageMissing")) {
      update({.status = TranslationStatus::packageMissing, .clearProvenance = true});
    } else {
      fail(reply.error && !reply.error->isEmpty()
               ? *reply.error
               : translationFailureMessage(reply, QStringLiteral("所选翻译模型未能就绪，请检查模型安装后重试。")));
    }
    co_return false;
  }
  {
    const std::optional<QString>& actual = reply.executionBackend;
    if (actual == QStringLiteral("cpu")) backend = InferencePlanBackend::cpu;
    else if (actual == QStringLiteral("vulkan")) backend = InferencePlanBackend::vulkan;
    else if (actual == QStringLiteral("directml")) backend = InferencePlanBackend::directml;
  }
  co_return true;
}

void TranslationController::applyLocalReply(const TranslationReply& reply, std::int64_t revision) {
  const auto nonEmpty = [](const std::optional<QString>& text) { return text && !text->isEmpty() ? text : std::nullopt; };
  const bool mixed = reply.mixedSourceLanguages;
  const SharedTranslationCapabilities caps = currentCapabilities();
  TranslationState::Changes c;
  const std::optional<QString> replyTarget =
      nonEmpty(reply.provenance.targetLanguage)
          ? std::optional<QString>(TranslationLanguages::canonicalizeLegacyCode(*reply.provenance.targetLanguage))
          : std::nullopt;
  if (replyTarget && !state_.targetLanguageExplicit && caps)
    if (const auto option = caps->optionFor(*replyTarget)) {
      c.targetLanguage = option->label;
      c.targetLanguageCode = option->code;
    }
  const QString text = trimmedReplyText(reply);
  c.status = TranslationStatus::success;
  c.machineTranslation = text;
  c.editedTranslation = text;
  c.translatedFromRevision = revision;
  const TranslationProvenance& provenance = reply.provenance;
  const std::optional<QString> method = nonEmpty(provenance.detectionMethod);
  const std::optional<double> confidence = provenance.detectionConfidence;
  const std::optional<QString> replySource = nonEmpty(provenance.sourceLanguage);
  if (mixed) {
    c.detectedLanguage = QStringLiteral("多语言");
    c.clearDetectedLanguageCode = true;
    c.languageDetectionMethod = QStringLiteral("mixed");
    c.provenanceDetectionMethod = QStringLiteral("mixed");
  } else {
    if (const std::optional<QString> detected = nonEmpty(reply.detectedSource)) c.detectedLanguage = detected;
    std::optional<QString> code = replySource && caps ? caps->codeFor(*replySource) : std::nullopt;
    if (!code && replySource) code = TranslationLanguages::canonicalizeLegacyCode(*replySource);
    if (!code) code = state_.detectedLanguageCode;
    c.detectedLanguageCode = code.value_or(QStringLiteral("zh-Hans"));
    if (method) c.languageDetectionMethod = method;
    if (confidence) c.languageDetectionConfidence = confidence;
    c.provenanceSourceLanguage = replySource;
    c.provenanceDetectionMethod = method;
    c.provenanceDetectionConfidence = confidence;
  }
  if (reply.qualityWarning) c.qualityWarning = reply.qualityWarning;
  else c.clearQualityWarning = true;
  c.automaticallyEscalated = reply.automaticallyEscalated;
  c.effectiveModelId = firstString(provenance.effectiveModelId, reply.modelId);
  c.effectiveModelVersion = firstString(provenance.effectiveModelVersion, reply.modelVersion);
  c.coreModelId = provenance.coreModelId;
  c.coreModelVersion = provenance.coreModelVersion;
  c.languagePackId = reply.languagePackId;
  c.languagePackVersion = reply.languagePackVersion;
  c.provenanceTargetLanguage = provenance.targetLanguage;
  c.usedOpenCc = provenance.usedOpenCc;
  c.fallbackUsed = provenance.fallbackUsed;
  c.clearProvenance = true;  // fields the reply does not name are reset
  c.clearError = true;
  update(c);
}

void TranslationController::applyLocalFailure(const TranslationReply& reply) {
  const QString code = reply.code.value_or(QString());
  if (code == QLatin1String("packageMissing")) {
    update({.status = TranslationStatus::packageMissing, .clearProvenance = true});
  } else if (code == QLatin1String("sourceLanguageRequired")) {
    update({.status = TranslationStatus::sourceLanguageRequired,
            .error = reply.error && !reply.error->isEmpty() ? *reply.error : QStringLiteral("无法可靠识别源语言，请手动选择"),
            .clearProvenance = true});
  } else if (code == QLatin1String("sameLanguage")) {
    fail(QStringLiteral("源语言和目标语言相同，无法翻译"));
  } else if (state_.status == TranslationStatus::failed && state_.error) {
    // The segment path already named the failing segment or check; keep its message.
    update({.clearProvenance = true});
  } else {
    fail(translationFailureMessage(reply, QStringLiteral("翻译失败，请重试。")));
  }
}

}  // namespace app
