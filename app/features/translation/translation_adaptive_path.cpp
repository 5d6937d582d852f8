// The local translation path: routing, planning, the segment loop with its retries, assembly and
// the final gate.
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_assembler.h"
#include "app/core/translation/planning/translation_assembly_guard.h"
#include "app/core/translation/planning/translation_final_quality_gate.h"
#include "app/core/translation/planning/translation_segmentation_planner.h"
#include "app/core/translation/planning/translation_source_tokens.h"
#include "app/core/translation/planning/translation_workload_routing.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_reply_rules.h"

namespace app {

namespace {

// The target the joins use: the requested one, or under the automatic target the one the reply resolved.
QString resolvedTarget(const QString& target, const TranslationReply& reply) {
  if (!isAutomaticTranslationTarget(target)) return target;
  const std::optional<QString>& named = reply.provenance.targetLanguage;
  return named && !named->isEmpty() ? TranslationLanguages::canonicalizeLegacyCode(*named) : target;
}

// The reply's timing with the window's facts of the whole translation; none without one.
std::optional<TranslationTiming> timingWith(const TranslationReply& reply, TranslationTimingFacts facts) {
  if (!reply.timing) return std::nullopt;
  TranslationTiming merged = *reply.timing;
  merged.facts = std::move(facts);
  return merged;
}

}  // namespace

void TranslationController::rememberThroughput(const TranslationReply& reply) {
  if (!reply.timing) return;
  const std::optional<QString>& modelValue = reply.actualModelId ? reply.actualModelId : reply.provenance.effectiveModelId;
  const std::optional<double>& rate = reply.timing->generatedTokensPerSecond;
  if (!modelValue || modelValue->isEmpty() || !rate || *rate <= 0) return;
  const std::optional<QString>& backend = reply.timing->actualBackend;
  if (backend == QStringLiteral("cpu")) throughput_.record(InferencePlanBackend::cpu, *modelValue, *rate);
  else if (backend == QStringLiteral("vulkan")) throughput_.record(InferencePlanBackend::vulkan, *modelValue, *rate);
}

QCoro::Task<TranslationReply> TranslationController::sendPiece(const SegmentRoute& route, QString attemptId,
                                                               std::optional<qint64> deadline, QString text,
                                                               TranslationContext context) {
  const auto alive = alive_;
  const std::optional<QString> remembered = co_await readRememberedTarget();
  if (!*alive || !d_.gateway) co_return failedTranslationReply(QStringLiteral("cancelled"));
  TranslationRequest request;
  request.attemptId = std::move(attemptId);
  request.deadlineAtMs = deadline;
  request.lastExplicitNonChineseTarget = remembered;
  request.modelId = route.modelId;
  request.parentRequestId = parentRequestId_;
  request.profile = route.profile;
  request.requestId = route.requestId;
  request.source = route.source;
  request.target = route.target;
  request.text = std::move(text);
  request.trigger = route.trigger;
  request.translationContext = context.requestText();
  request.segmentIndex = route.segmentIndex;
  request.segmentCount = route.segmentCount;
  request.workloadClass = route.workloadClass;
  request.modelStrategy = route.strategy;
  TranslationReply reply = co_await d_.gateway->translateWithContext(std::move(request));
  co_return reply;
}

QCoro::Task<std::optional<QString>> TranslationController::translateRetryPiece(const SegmentRoute& route,
                                                                               TranslationSegment piece, QString label,
                                                                               int depth, TranslationContext& context,
                                                                               std::optional<TranslationReply>& lastReply) {
  if (route.stale()) co_return std::nullopt;
  std::optional<qint64> deadline;
  if (route.trigger != TranslationTrigger::languageSwitch)
    deadline = translationSegmentDeadlineAtMs(piece.sourceTokens, {.overallDeadlineAtMs = route.deadlineAtMs}, *d_.clock);
  const TranslationReply reply =
      co_await sendPiece(route, route.attemptPrefix + QStringLiteral(":retry-") + label, deadline, piece.text, context);
  if (route.stale()) co_return std::nullopt;
  if (reply.ok) {
    const QString translation = trimmedReplyText(reply);
    if (translation.isEmpty()) co_return std::nullopt;
    context = context.next(piece.text, translation);
    lastReply = reply;
    co_return translation;
  }
  if (depth >= 4 || !isTruncatedSegmentResult(reply)) co_return std::nullopt;
  const std::vector<TranslationSegment> halves = splitTranslationSegmentForRetry(piece);
  if (halves.size() != 2) co_return std::nullopt;
  const std::optional<QString> first = co_await translateRetryPiece(route, halves[0], label + QStringLiteral("-0"), depth + 1, context, lastReply);
  if (!first) co_return std::nullopt;
  const std::optional<QString> second = co_await translateRetryPiece(route, halves[1], label + QStringLiteral("-1"), depth + 1, context, lastReply);
  if (!second) co_return std::nullopt;
  co_return joinRetryTranslations({*first, *second}, resolvedTarget(route.target, lastReply.value_or(TranslationReply{})));
}

QCoro::Task<std::optional<TranslationReply>> TranslationController::retryTruncatedSegment(SegmentRoute route,
                                                                                           TranslationSegment segment,
                                                                                           TranslationContext context) {
  const std::vector<TranslationSegment> pieces = splitTranslationSegmentForRetry(segment);
  if (pieces.size() != 2) co_return std::nullopt;
  std::optional<TranslationReply> lastReply;
  const std::optional<QString> first = co_await translateRetryPiece(route, pieces[0], QStringLiteral("0"), 0, context, lastReply);
  if (!first) co_return std::nullopt;
  const std::optional<QString> second = co_await translateRetryPiece(route, pieces[1], QStringLiteral("1"), 0, context, lastReply);
  if (!second || !lastReply) co_return std::nullopt;
  TranslationReply result = *lastReply;
  result.ok = true;
  result.text = joinRetryTranslations({*first, *second}, resolvedTarget(route.target, result));
  co_return result;
}

QCoro::Task<std::optional<TranslationReply>> TranslationController::retryOversizedSourceSegment(SegmentRoute route,
                                                                                                 TranslationSegment segment,
                                                                                                 TranslationContext context,
                                                                                                 int depth) {
  if (depth >= 8 || route.stale()) co_return std::nullopt;
  const std::vector<TranslationSegment> pieces = splitTranslationSegmentForRetry(segment);
  if (pieces.size() != 2) co_return std::nullopt;
  QStringList translations;
  TranslationReply lastReply;
  for (int i = 0; i < 2; ++i) {
    if (route.stale()) co_return std::nullopt;
    const QString prefix = route.attemptPrefix + QLatin1Char(':') + QString::number(depth) + QLatin1Char('-') + QString::number(i);
    TranslationReply reply = co_await sendPiece(route, prefix, route.deadlineAtMs, pieces[i].text, context);
    if (route.stale()) co_return std::nullopt;
    if (isSourceTokenLimitFailure(reply)) {
      SegmentRoute deeper = route;
      deeper.attemptPrefix = prefix;
      if (std::optional<TranslationReply> split = co_await retryOversizedSourceSegment(deeper, pieces[i], context, depth + 1))
        reply = *split;
    }
    const QString translation = trimmedReplyText(reply);
    if (!reply.ok || translation.isEmpty()) co_return std::nullopt;
    translations.push_back(translation);
    context = context.next(pieces[i].text, translation);
    lastReply = reply;
  }
  lastReply.ok = true;
  lastReply.text = joinRetryTranslations(translations, resolvedTarget(route.target, lastReply));
  co_return lastReply;
}

QCoro::Task<TranslationReply> TranslationController::translateWithAdaptivePlan(
    QString attemptId, std::vector<TranslationOcrBlock> blocks, std::optional<InferencePlanBackend> backend,
    QString requestId, QString source, QString sourceText, Stale stale, QString target, TranslationTrigger trigger) {
  const common::Clock& clock = *d_.clock;
  const TranslationReply cancelled = failedTranslationReply(QStringLiteral("cancelled"));

  // Model, routing and the model description the plan is made for.
  std::optional<TranslationModelSpec> spec = TranslationModelCatalog::specForModelId(state_.selectedModelId);
  if (!spec || spec->profile() != state_.profile) spec = TranslationModelCatalog::specForModelId(defaultTranslationModelId(state_.profile));
  const QString modelId = spec ? spec->modelId() : state_.selectedModelId;
  TranslationRoutingRequest routing{sourceText, modelId, std::nullopt, std::nullopt};
  if (!blocks.empty()) routing.paragraphCount = static_cast<int>(blocks.size());
  if (spec) routing.modelContextTokens = spec->contextTokens();
  const TranslationRoutingDecision decision = TranslationModelRouter().route(routing);
  std::optional<TranslationModelSpec> planSpec = TranslationModelCatalog::specForModelId(decision.modelId);
  if (!planSpec) planSpec = spec;
  if (!planSpec) planSpec = TranslationModelCatalog::specForModelId(state_.selectedModelId);
  if (!planSpec)
    co_return failedTranslationReply(QStringLiteral("inferenceUnavailable"), QStringLiteral("所选翻译模型不可用，请重新选择模型。"));

  // Backend and rate.
  const std::optional<TranslationThroughputSample> sample = throughput_.lookup(planSpec->modelId());
  const InferencePlanBackend effective = backend ? *backend : sample ? sample->backend : InferencePlanBackend::vulkan;
  const std::optional<TranslationThroughputSample> counted =
      sample && sample->backend == effective ? sample : std::nullopt;
  std::optional<double> rate;
  if (counted) rate = counted->tokensPerSecond;
  else if (effective == InferencePlanBackend::cpu) rate = translationInitialCpuTokensPerSecond(planSpec->modelId());

  TranslationSegmentationPlanner::Params params;
  params.backend = effective;
  params.ocrBlocks = std::move(blocks);
  params.tokensPerSecond = rate;
  params.strategy = decision.modelStrategy;
  params.routingReason = decision.reason;
  params.requestId = requestId;
  params.sourceLanguage = source;
  params.sourceText = sourceText;
  params.sourceTokenCount = estimateTranslationSourceTokens(sourceText);
  params.targetLanguage = target;
  params.workloadClass = decision.workloadClass;
  const TranslationSegmentationPlan plan = TranslationSegmentationPlanner().plan(*planSpec, params);

  TranslationProgressiveState progress;
  progress.requestId = requestId;
  progress.plan = std::make_shared<const TranslationSegmentationPlan>(plan);
  progress.segmentCount = plan.segmentCount;
  progress.overallStatus = plan.segmentCount > 1 ? TranslationProgressStatus::planning : TranslationProgressStatus::idle;
  progress.recommendation = decision.recommendation;
  progress.recommendedModelId = decision.recommendedModelId;

  TranslationContext context = initialTranslationContext(source, sourceText, target);
  const double expansion = translationExpansionRatio(source, target);
  const std::optional<double> deadlineRate =
      rate && effective == InferencePlanBackend::cpu ? std::optional<double>(*rate / 2) : rate;
  const auto deadlineFor = [&](qint64 tokens) -> std::optional<qint64> {
    if (trigger == TranslationTrigger::languageSwitch) return std::nullopt;
    return translationSegmentDeadlineAtMs(
        tokens, {.expansionRatio = expansion, .maxOutputTokens = planSpec->maxNewTokens(), .measuredTokensPerSecond = deadlineRate},
        clock);
  };

  const qint64 startedMs = clock.monotonicMillis();
  progress.overallStatus = TranslationProgressStatus::translating;
  update({.status = TranslationStatus::translating, .machineTranslation = QString(), .editedTranslation = QString(),
          .progressive = progress});

  TranslationAssembler assembler(target, plan);
  SegmentRoute route;
  route.modelId = decision.modelId;
  route.strategy = translationModelStrategyName(plan.modelStrategy);
  route.profile = planSpec->profile();
  route.requestId = requestId;
  route.segmentCount = plan.segmentCount;
  route.source = source;
  route.target = target;
  route.trigger = trigger;
  route.workloadClass = translationWorkloadClassName(plan.workloadClass);
  route.stale = stale;

  QStringList outputs;
  bool truncated = false;
  std::optional<QString> stopReason;
  TranslationReply lastReply;
  const auto failProgress = [&](const std::optional<QString>& segmentId, const QString& reason) {
    progress.overallStatus = TranslationProgressStatus::failed;
    if (segmentId) progress.failureSegmentId = segmentId;
    progress.failureReason = reason;
  };
  // A whole text the final gate refused: the page shows why, and `reply` becomes the failure.
  const auto refusedByFinalGate = [&](const TranslationFinalQualityResult& gate, TranslationReply reply) {
    const QString code = gate.hardFailureCode.value_or(QStringLiteral("finalQualityGate"));
    failProgress(std::nullopt, code);
    update({.status = TranslationStatus::failed,
            .error = qualityFailureMessage(code, QStringLiteral("整篇译文未通过最终质量校验，请重试。")),
            .progressive = progress});
    reply.ok = false;
    reply.code = QStringLiteral("generationFailed");
    reply.qualityFailureReason = code;
    reply.error = qualityFailureMessage(code, QStringLiteral("最终质量校验失败"));
    return reply;
  };

  for (const TranslationSegment& segment : plan.segments) {
    if (stale()) co_return cancelled;
    progress.currentSegmentIndex = segment.index;
    update({.progressive = progress});
    if (segment.text.trimmed().isEmpty()) {
      assembler.accept(segment, QString());
      outputs.push_back(QString());
      continue;
    }
    const std::optional<qint64> deadline = deadlineFor(segment.sourceTokens);
    const QString segmentPrefix = attemptId + QStringLiteral(":segment-") + QString::number(segment.index);
    route.segmentIndex = segment.index;
    TranslationReply reply = co_await sendPiece(route, segmentPrefix, deadline, segment.text, context);
    if (!stale() && isSourceTokenLimitFailure(reply)) {
      SegmentRoute retry = route;
      retry.attemptPrefix = segmentPrefix + QStringLiteral(":source-limit");
      retry.deadlineAtMs = deadline;
      if (std::optional<TranslationReply> joined = co_await retryOversizedSourceSegment(retry, segment, context))
        reply = *joined;
    }
    if (!stale() && !reply.ok && isTruncatedSegmentResult(reply)) {
      SegmentRoute retry = route;
      retry.attemptPrefix = segmentPrefix;
      if (trigger != TranslationTrigger::languageSwitch)
        retry.deadlineAtMs = clock.wallMillis() + translationSegmentBudgetMs(planSpec->maxNewTokens(),
                                                                             counted ? std::optional<double>(counted->tokensPerSecond) : std::nullopt,
                                                                             segment.sourceTokens, expansion);
      if (std::optional<TranslationReply> joined = co_await retryTruncatedSegment(retry, segment, context)) reply = *joined;
    }
    if (stale()) co_return reply;
    rememberThroughput(reply);

    if (!reply.ok) {
      const QString reason = reply.error.value_or(QStringLiteral("分段翻译失败"));
      const QString retained = assembler.displayedText().trimmed();
      if (retained.isEmpty()) {
        failProgress(segment.id, reason);
        update({.status = TranslationStatus::failed,
                .error = translationFailureMessage(reply, QStringLiteral("第%1段翻译失败，可重试本段。").arg(segment.index + 1)),
                .progressive = progress});
        co_return reply;
      }
      // The retained segments still pass the final gate, against the part of the source they cover.
      TranslationSegmentationPlan covered = plan;
      covered.segments.resize(outputs.size());
      covered.segmentCount = static_cast<int>(outputs.size());
      const QString coveredSource = sourceText.left(covered.segments.back().end);
      const TranslationFinalQualityResult gate = TranslationFinalQualityGate(clock).check(
          retained, covered, outputs, coveredSource, assembler.targetLanguage(), {truncated, stopReason});
      if (!gate.accepted) co_return refusedByFinalGate(gate, reply);
      QStringList warnings{QStringLiteral("partial_segment_retained")};
      if (reply.qualityWarning) warnings.push_back(*reply.qualityWarning);
      progress.displayedText = retained;
      progress.overallStatus = TranslationProgressStatus::succeeded;
      progress.failureSegmentId = segment.id;
      progress.failureReason = reason;
      update({.machineTranslation = retained, .editedTranslation = retained, .progressive = progress});
      TranslationReply partial = reply;
      partial.ok = true;
      partial.text = retained;
      partial.qualityWarning = warnings.join(QLatin1Char(';'));
      co_return partial;
    }

    if (isTruncatedSegmentResult(reply)) truncated = true;
    if (segmentStopReason(reply) == QStringLiteral("token_limit")) stopReason = QStringLiteral("token_limit");
    const QString output = trimmedReplyText(reply);
    const std::optional<QString>& replyTarget = reply.provenance.targetLanguage;
    const TranslationAssemblyUpdate accepted = assembler.accept(
        segment, output, replyTarget ? std::optional<QString>(TranslationLanguages::canonicalizeLegacyCode(*replyTarget)) : std::nullopt);
    if (!accepted.accepted) {
      const QString reason = accepted.qualityFailureReason.value_or(QStringLiteral("translation_segment_empty"));
      failProgress(segment.id, reason);
      update({.status = TranslationStatus::failed,
              .error = qualityFailureMessage(reason, QStringLiteral("第%1段未通过结果校验。").arg(segment.index + 1)),
              .progressive = progress});
      TranslationReply failed = failedTranslationReply(QStringLiteral("generationFailed"), QStringLiteral("翻译失败，请重试。"));
      failed.qualityFailureReason = reason;
      co_return failed;
    }
    lastReply = reply;
    outputs.push_back(output);
    context = context.next(segment.text, output);
    progress.acceptedSegments.push_back(segment.id);
    progress.currentSegmentIndex = segment.index + 1;
    progress.displayedText = accepted.displayedText;  // joined once per segment
    progress.overallStatus = TranslationProgressStatus::translating;
    if (!progress.firstSegmentRenderedMs) progress.firstSegmentRenderedMs = clock.monotonicMillis() - startedMs;
    update({.machineTranslation = progress.displayedText, .editedTranslation = progress.displayedText, .progressive = progress});
  }

  const QString finalText = assembler.assemble();
  const TranslationAssemblyCheck assembly = TranslationAssemblyGuard().check(plan, outputs, sourceText);
  if (!assembly.ok) {
    const QString reason = assembly.error.value_or(QStringLiteral("translation_segments_incomplete"));
    failProgress(std::nullopt, reason);
    update({.status = TranslationStatus::failed, .error = QStringLiteral("译文拼接未通过结果校验，请重试。"), .progressive = progress});
    TranslationReply failed = lastReply;
    failed.ok = false;
    failed.code = QStringLiteral("generationFailed");
    failed.error = reason;
    co_return failed;
  }
  const TranslationFinalQualityResult gate = TranslationFinalQualityGate(clock).check(
      finalText, plan, outputs, sourceText, assembler.targetLanguage(), {truncated, stopReason});
  if (!gate.accepted) {
    TranslationReply failed = refusedByFinalGate(gate, lastReply);
    failed.timing = timingWith(lastReply, {.requestId = requestId,
                                           .qualityFailureReason = failed.qualityFailureReason,
                                           .finalGateResult = gate.finalGateResult,
                                           .numericWarningCount = gate.numericWarningCount,
                                           .missingCriticalTokensCount = gate.missingCriticalTokensCount,
                                           .success = false});
    co_return failed;
  }

  progress.displayedText = finalText;
  progress.overallStatus = TranslationProgressStatus::succeeded;
  progress.allSegmentsRenderedMs = clock.monotonicMillis() - startedMs;
  update({.machineTranslation = finalText, .editedTranslation = finalText, .progressive = progress});

  QStringList warnings = gate.warnings;
  const QString own = lastReply.qualityWarning.value_or(QString()).trimmed();
  if (!own.isEmpty()) warnings += own.split(QLatin1Char(';'));
  warnings.removeDuplicates();
  TranslationReply success = lastReply;
  success.ok = true;
  success.text = finalText;
  success.actualModelId = decision.modelId;
  success.provenance.effectiveModelId = decision.modelId;
  if (!warnings.isEmpty()) success.qualityWarning = warnings.join(QLatin1Char(';'));
  success.timing = timingWith(lastReply, {.requestId = requestId,
                                          .workloadClass = route.workloadClass,
                                          .modelStrategy = route.strategy,
                                          .sourceTokenCount = plan.sourceTokenCount,
                                          .segmentCount = plan.segmentCount,
                                          .allSegmentsRenderedMs = *progress.allSegmentsRenderedMs,
                                          .firstSegmentRenderedMs = progress.firstSegmentRenderedMs,
                                          .finalGateResult = gate.finalGateResult,
                                          .numericWarningCount = gate.numericWarningCount,
                                          .missingCriticalTokensCount = gate.missingCriticalTokensCount,
                                          .success = true});
  co_return success;
}

}  // namespace app
