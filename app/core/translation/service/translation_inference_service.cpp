#include "app/core/translation/service/translation_inference_service.h"

#include <QElapsedTimer>

#include <cmath>

#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/text/automatic_target_resolution.h"
#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/translation_directions.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/translation/pipelines/translation_pipeline_messages.h"
#include "app/core/translation/planning/translation_context.h"
#include "app/core/translation/service/translation_escalation.h"
#include "app/core/translation/service/translation_explicit_call.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "common/detached_task.h"
#include "common/exception_text.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

const QString kAutoDetect = QStringLiteral("自动检测");
const QString kAutoTarget = QStringLiteral("自动");

// Loops of coroutines run over named arrays: this compiler fails on braced lists in them.
constexpr TranslationQualityProfile kProfiles[] = {TranslationQualityProfile::regular, TranslationQualityProfile::professional};
const char* const kAutomaticTargets[] = {"zh-Hant", "en", "hi", "es", "ar", "bn", "fr", "ru", "pt", "ur", "de"};

QString simplifiedRunCode(const QString& code) { return code == QLatin1String("zh-Hant") ? QStringLiteral("zh-Hans") : code; }

bool containsHan(const QString& text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if ((u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
  }
  return false;
}

void detach(QCoro::Task<void> task, const char* what) {
  common::runDetached(std::move(task), "translation", QString::fromLatin1(what));
}

// Built outside the coroutines: this compiler fails on braced temporaries in them.
TranslationOutcome refusal(const TranslationFailure& failure,
                           std::optional<LanguageDetectionResult> detection = std::nullopt) {
  return TranslationRefusal{failure, std::move(detection)};
}

}  // namespace

TranslationExecutionPolicy executionPolicyOf(const TranslationRequest& request) {
  TranslationExecutionPolicy policy;
  policy.deadlineAtMs = request.deadlineAtMs;
  policy.trigger = request.trigger.value_or(TranslationTrigger::initial);
  const bool diagnosticRun = request.promptVariant.has_value() && (request.diagnosticOnly || request.fixtureId.has_value());
  policy.allowExperimentalModel = (request.modelId && !request.modelId->trimmed().isEmpty()) || diagnosticRun;
  if (policy.trigger == TranslationTrigger::languageSwitch) policy.deadlineAtMs.reset();
  return policy;
}

InferencePriority priorityOf(const TranslationRequest& request) {
  return request.priority.value_or(InferencePriority::interactive);
}

TranslationFailure packageMissingFor(const TranslationModelSpec& spec) {
  if (auto reason = translationModelInstallRefusal(spec))
    return TranslationFailure::withUserMessage(TranslationFailureKind::PackageMissing, std::move(*reason));
  return PackageMissingFailure();
}

QString defaultTranslationContextText() {
  TranslationContext context;
  context.tailTokenLimit = 160;
  return context.toPromptText();
}

std::optional<QString> webNovelTranslationQualityWarning(const QString& source, const QString& sourceText, const QString& target,
                                                         const QString& output) {
  if (source != QLatin1String("zh-Hans") || target != QLatin1String("en")) return std::nullopt;
  static const std::pair<const char*, const char*> kGlossary[] = {{"高武世界", "high-martial-arts world"},
                                                                  {"词条", "attribute"},
                                                                  {"词条强度", "attribute strength"},
                                                                  {"系统积分", "system points"},
                                                                  {"绑定系统", "bind himself to the system"},
                                                                  {"天赋", "innate talent"},
                                                                  {"种族特质", "racial trait"},
                                                                  {"强者", "powerful individual"}};
  int hits = 0, missing = 0;
  const QString lowered = output.toLower();
  for (const auto& [term, rendering] : kGlossary) {
    if (!sourceText.contains(QString::fromUtf8(term))) continue;
    ++hits;
    if (!lowered.contains(QString::fromLatin1(rendering).toLower())) ++missing;
  }
  if (hits < 2) return std::nullopt;
  if (containsHan(output)) return QStringLiteral("webNovelTerminologyReview");
  if (missing >= (hits + 1) / 2) return QStringLiteral("webNovelTerminologyReview");
  return std::nullopt;
}

TranslationInferenceService::TranslationInferenceService(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      identifier_(std::make_shared<CompactLatinLanguageClassifier>()),
      cache_(TranslationPipelineCache::Dependencies{.registry = deps_.registry,
                                                    .downloads = deps_.downloads,
                                                    .build = deps_.build,
                                                    .recordPrewarm =
                                                        [ledger = deps_.ledger](const TranslationPrewarmRequest& request,
                                                                                const TranslationPrewarmOutcome& outcome) {
                                                          if (ledger)
                                                            detach(ledger->record(prewarmLedgerEvent(request, outcome)),
                                                                   "timing ledger record");
                                                        },
                                                    .readPreference = deps_.readPreference,
                                                    .clock = deps_.clock,
                                                    .packOf = [this](QString modelId) { return verifiedPack(std::move(modelId)); }}) {
  if (deps_.registry) packs_.emplace(deps_.registry->root(), deps_.registry->verifier(), deps_.packFailures);
}

TranslationInferenceService::~TranslationInferenceService() = default;

bool TranslationInferenceService::productionReady(const TranslationModelSpec& spec) const {
  return deps_.isProductionReady ? deps_.isProductionReady(spec) : spec.isProductionReady();
}

void TranslationInferenceService::registerCore(const QString& modelId, TranslationPipelineCache::ManifestFunction manifest) {
  cores_.insert(modelId, manifest);
  cache_.registerManifest(modelId, std::move(manifest));
}

void TranslationInferenceService::registerVerifiedTranslationCores() {
  QSet<QString> ready;
  for (const TranslationModelSpec& spec : TranslationModelCatalog::verified())
    if (productionReady(spec)) ready.insert(spec.modelId());
  for (auto& [modelId, factory] : translationFactories())
    if (ready.contains(modelId)) registerCore(modelId, std::move(factory));
}

std::optional<QString> TranslationInferenceService::legacyModelIdFor(const QString& source, const QString& target) const {
  const auto id = TranslationFallbackPolicy::modelIdFor(source, target);
  if (!id || !cores_.contains(*id)) return std::nullopt;
  return id;
}

// --- install checks ---------------------------------------------------------------------------

QCoro::Task<bool> TranslationInferenceService::manifestInstalled(const QString& modelId) {
  const auto factory = cores_.find(modelId);
  if (factory == cores_.end() || !deps_.registry) co_return false;
  LocalModelManifest manifest = (*factory)();
  const ModelInstallSnapshot snapshot = co_await deps_.registry->inspectFast(std::move(manifest));
  co_return snapshot.state == ModelInstallState::installed;
}

QCoro::Task<std::optional<TranslationPackVersion>> TranslationInferenceService::verifiedPack(QString modelId) {
  const auto spec = TranslationModelCatalog::specForModelId(modelId);
  if (!packs_ || cores_.contains(modelId) || !spec || !productionReady(*spec) || !spec->artifact()) co_return std::nullopt;
  const std::optional<QString> folder = co_await packs_->installedDirectory(spec->artifact(), spec->revision(), modelId);
  if (!folder) co_return std::nullopt;
  TranslationPackVersion pack;
  pack.folder = *folder;
  pack.version = spec->revision();
  co_return pack;
}

QCoro::Task<bool> TranslationInferenceService::coreInstalled(TranslationQualityProfile profile) {
  const TranslationModelSpec spec = TranslationModelCatalog::specFor(profile);
  if (!productionReady(spec) || !spec.artifact()) co_return false;
  if (cores_.contains(spec.modelId())) co_return co_await manifestInstalled(spec.modelId());
  if (!packs_) co_return false;
  const TranslationArtifactInstallSnapshot pack = co_await packs_->inspectFast(spec.artifact(), spec.modelId());
  co_return pack.state == TranslationArtifactInstallState::installed;
}

QCoro::Task<bool> TranslationInferenceService::legacyPairInstalled(QString source, QString target) {
  const auto id = legacyModelIdFor(source, target);
  if (!id) co_return false;
  co_return co_await manifestInstalled(*id);
}

QCoro::Task<bool> TranslationInferenceService::directionCanRun(TranslationQualityProfile profile, QString source,
                                                               QString target) {
  if (profile == TranslationQualityProfile::regular && co_await legacyPairInstalled(source, target)) co_return true;
  if (!TranslationDirections::isSupportedPair(source, target)) co_return false;
  co_return co_await coreInstalled(profile);
}

QCoro::Task<QSet<QString>> TranslationInferenceService::installedAutomaticTargets(TranslationQualityProfile profile) {
  QSet<QString> targets;
  for (const char* code : kAutomaticTargets) {
    QString source = QStringLiteral("zh-Hans");
    QString target = QString::fromLatin1(code);
    if (co_await directionCanRun(profile, std::move(source), target)) targets.insert(target);
  }
  co_return targets;
}

QCoro::Task<bool> TranslationInferenceService::modelInstalled(const TranslationModelSpec& spec) {
  if (!productionReady(spec)) co_return false;
  co_return co_await manifestInstalled(spec.modelId());
}

// --- status -----------------------------------------------------------------------------------

QCoro::Task<std::vector<TranslationPairStatus>> TranslationInferenceService::pairsStatus(
    std::optional<TranslationQualityProfile> requested) {
  const TranslationQualityProfile profile = requested.value_or(TranslationQualityProfile::regular);
  const bool coreReady = co_await coreInstalled(profile);
  const bool specReady = productionReady(TranslationModelCatalog::specFor(profile));
  std::vector<TranslationPairStatus> pairs;
  for (const TranslationPair& pair : TranslationDirections::pairs()) {
    const auto source = TranslationLanguages::codeForLabel(pair.sourceLabel);
    const auto target = TranslationLanguages::codeForLabel(pair.targetLabel);
    const bool direct = source && target && TranslationDirections::isSupportedPair(*source, *target);
    const bool core = direct && specReady;
    bool legacy = false;
    if (profile == TranslationQualityProfile::regular && source && target) {
      const QString id = TranslationLanguages::canonicalizeLegacyCode(*source) + QLatin1Char('-') +
                         TranslationLanguages::canonicalizeLegacyCode(*target);
      legacy = (id == QLatin1String("zh-Hans-en") || id == QLatin1String("en-zh-Hans")) &&
               legacyModelIdFor(*source, *target).has_value();
    }
    bool installed = false;
    if (core && coreReady) installed = true;
    else if (legacy) installed = co_await legacyPairInstalled(*source, *target);
    pairs.push_back(TranslationPairStatus{pair, core || legacy, installed, direct});
  }
  co_return pairs;
}

QCoro::Task<std::vector<TranslationProfileStatus>> TranslationInferenceService::profilesStatus() {
  std::vector<TranslationProfileStatus> profiles;
  for (const TranslationQualityProfile profile : kProfiles) {
    const bool ready = productionReady(TranslationModelCatalog::specFor(profile));
    const bool installed = co_await coreInstalled(profile);
    profiles.push_back(TranslationProfileStatus{profile, ready, installed});
  }
  co_return profiles;
}

// --- requests ---------------------------------------------------------------------------------

QCoro::Task<TranslationInferenceService::Source> TranslationInferenceService::resolveSource(QString label, QString text) const {
  if (label == kAutoDetect) {
    const LanguageDetectionResult result = co_await identifier_.detect(text);
    if (result.language && result.reliable) co_return Source{true, *result.language, result};
    co_return Source{false, QStringLiteral("sourceLanguageRequired"), result};
  }
  const auto code = TranslationLanguages::codeForLabel(label);
  if (!code) co_return Source{false, QStringLiteral("sourceLanguageRequired"), std::nullopt};
  co_return Source{true, *code, LanguageDetectionResult{true, *code, 1.0, LanguageDetectionMethod::manual}};
}

QCoro::Task<QString> TranslationInferenceService::convertScript(QString text, OpenCcConversionDirection direction,
                                                                QString requestId) {
  if (cache_.isCancelled(requestId)) throw CancelledFailure();
  if (!deps_.openCc) throw std::runtime_error("translationOpenCcNotReleased");
  std::shared_ptr<TranslationOpenCcConverter> converter = deps_.openCc();
  TranslationPipelineCache* cache = &cache_;
  OpenCcCancellationCheck isCancelled = [cache, requestId] { return cache->isCancelled(requestId); };
  QString converted = co_await converter->convert(std::move(text), direction, std::move(isCancelled));
  if (cache_.isCancelled(requestId)) throw CancelledFailure();
  co_return converted;
}

QCoro::Task<TranslationOutcome> TranslationInferenceService::translate(TranslationRequest request) {
  const std::optional<QString> requestId = request.requestId;
  if (requestId) {
    cache_.beginRequest(*requestId);
    cache_.setActive(*requestId, true);
  }
  std::optional<TranslationOutcome> outcome;
  std::exception_ptr failure;
  try {
    outcome = co_await translateChecked(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (requestId) {
    cache_.setActive(*requestId, false);
    cache_.clearCancellation(*requestId);
    cache_.endRequest(*requestId);
  }
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*outcome);
}

QCoro::Task<TranslationOutcome> TranslationInferenceService::translateChecked(const TranslationRequest& request) {
  const std::optional<QString>& requestId = request.requestId;
  if (requestId && cache_.isCancelled(*requestId)) co_return refusal(CancelledFailure());
  const QString text = request.text.value_or(QString()).trimmed();
  if (text.isEmpty()) co_return refusal(EmptyInputFailure());
  const TranslationQualityProfile profile = request.profile.value_or(TranslationQualityProfile::regular);
  const InferencePriority priority = priorityOf(request);
  const TranslationExecutionPolicy policy = executionPolicyOf(request);
  const QString sourceLabel = request.source.value_or(kAutoDetect);

  if (const auto& modelId = request.modelId) {
    ExplicitCall call{request,     cache_.interactiveReplacementFor(*modelId),  *modelId, policy, priority, profile,
                      sourceLabel, request.target.value_or(kAutoTarget), text};
    co_return co_await translateExplicitModel(std::move(call));
  }

  Source source = co_await resolveSource(sourceLabel, text);
  if (!source.ok) co_return refusal(SourceLanguageRequiredFailure(), source.detection);
  const QString targetLabel = request.target.value_or(QString());
  const bool targetWasAutomatic = targetLabel == kAutoTarget;
  QString runTargetLabel = targetLabel;
  if (targetWasAutomatic) {
    std::optional<QString> remembered = request.lastExplicitNonChineseTarget;
    if (remembered && !(co_await installedAutomaticTargets(profile)).contains(*remembered)) remembered.reset();
    try {
      runTargetLabel = TranslationLanguages::labelFor(AutomaticTargetResolution::resolve(source.code, remembered));
    } catch (const std::exception&) {
      co_return refusal(SourceLanguageRequiredFailure());
    }
  }
  const auto targetCode = TranslationLanguages::codeForLabel(runTargetLabel);
  if (!targetCode || !TranslationLanguages::isSupportedCode(targetCode))
    co_return refusal(UnsupportedPairFailure());
  if (*targetCode == source.code) co_return refusal(SameLanguageFailure());
  if (!co_await directionCanRun(profile, source.code, *targetCode)) {
    // Traditional Chinese runs as Simplified Chinese around the conversions, so "zh-Hant" to "en"
    // needs the "zh-Hans" to "en" direction, which no product direction of its own names.
    QString runSource = simplifiedRunCode(source.code);
    QString runTarget = simplifiedRunCode(*targetCode);
    const bool convertedDirection = runSource != runTarget && (runSource != source.code || runTarget != *targetCode);
    if (!convertedDirection || !co_await directionCanRun(profile, std::move(runSource), std::move(runTarget)))
      co_return refusal(packageMissingFor(TranslationModelCatalog::specFor(profile)));
  }
  try {
    co_return co_await runProfiles(request, profile, policy, priority, text, std::move(source), *targetCode, targetWasAutomatic);
  } catch (...) {
    co_return refusal(coerceTranslationFailure(std::current_exception()));
  }
}

QCoro::Task<ProfileTranslationRun> TranslationInferenceService::runProfiles(const TranslationRequest& request,
                                                                          TranslationQualityProfile profile,
                                                                          TranslationExecutionPolicy policy,
                                                                          InferencePriority priority, QString text,
                                                                          Source source, QString targetCode,
                                                                          bool targetWasAutomatic) {
  const std::optional<QString> givenId = request.requestId;
  const QString requestId = givenId.value_or(QStringLiteral("anonymous"));
  QString runSource = source.code;
  QString runTarget = targetCode;
  QString runText = text;
  // Conversions are timed apart from the model run, which the outcome already counts.
  qint64 openCcMs = 0;
  QElapsedTimer conversion;
  if (source.code == QLatin1String("zh-Hant")) {
    conversion.start();
    runText = co_await convertScript(text, OpenCcConversionDirection::traditionalToSimplified, requestId);
    openCcMs += conversion.elapsed();
    runSource = QStringLiteral("zh-Hans");
  }
  if (targetCode == QLatin1String("zh-Hant")) runTarget = QStringLiteral("zh-Hans");
  const QString contextText = request.translationContext.value_or(QString());
  const QString context = contextText.trimmed().isEmpty() ? defaultTranslationContextText() : contextText;

  DefaultTranslationPipelineLoader loader(cache_);
  TranslationEscalationOrchestrator orchestrator(loader, guard_);
  TranslationPipelineCache* cache = &cache_;
  const std::optional<QString> cancelKey = givenId;
  TranslationEscalationRequest escalation{
      .policy = policy,
      .isCancelled = [cache, cancelKey] { return cancelKey && cache->isCancelled(*cancelKey); },
      .priority = priority,
      .requestId = requestId,
      .profile = profile,
      .sourceCode = runSource,
      .targetCode = runTarget,
      .text = runText,
      .context = context};
  ProfileTranslationRun run;
  run.escalation = co_await orchestrator.translate(std::move(escalation));
  run.requestId = givenId;
  run.parentRequestId = request.parentRequestId;
  run.trigger = policy.trigger;
  run.sourceText = text;
  run.sourceCode = source.code;
  run.detection = source.detection.value_or(LanguageDetectionResult{});
  run.targetCode = targetCode;
  run.targetWasAutomatic = targetWasAutomatic;
  const TranslationEscalationOutcome& outcome = run.escalation;

  if (!outcome.failureCode) {
    QString output = outcome.text;
    if (targetCode == QLatin1String("zh-Hant")) {
      conversion.start();
      output = co_await convertScript(output, OpenCcConversionDirection::simplifiedToTraditional, requestId);
      openCcMs += conversion.elapsed();
    }
    if (outcome.origin && outcome.origin->fallbackUsed) run.warnings << QStringLiteral("fallbackModel");
    else if (const auto own = outcome.qualityWarning()) run.warnings << *own;
    if (const auto novel = webNovelTranslationQualityWarning(runSource, runText, runTarget, outcome.text))
      run.warnings << *novel;
    run.text = output;
    run.openCcMs = openCcMs;
    co_return run;
  }

  if (outcome.escalationReason) run.qualityFailureReason = translationEscalationReasonName(*outcome.escalationReason);
  else if (!outcome.attemptLog.empty() && outcome.attemptLog.back().guardReason)
    run.qualityFailureReason = translationEscalationReasonName(*outcome.attemptLog.back().guardReason);
  co_return run;
}

}  // namespace app
