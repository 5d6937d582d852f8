#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/translation/opencc/translation_open_cc_converter.h"
#include "app/core/translation/packs/translation_artifact_install_store.h"
#include "app/core/translation/text/layered_language_identifier.h"
#include "app/core/translation/text/translation_output_guard.h"
#include "app/core/translation/pipelines/translation_pipeline_cache.h"
#include "app/core/translation/service/translation_outcome.h"
#include "app/core/translation/messages/translation_request.h"
#include "app/core/translation/messages/translation_status.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

class TranslationObservabilityLedger;
struct TranslationEscalationOutcome;

// The main window's local translation service: every tool window's translation request, by the
// model it names or by a quality profile with escalation, checked and answered with its outcome.
// Lives on the main window's event loop.
class TranslationInferenceService {
 public:
  struct Dependencies {
    ModelRegistry* registry = nullptr;
    ModelDownloadManager* downloads = nullptr;
    TranslationObservabilityLedger* ledger = nullptr;  // none: nothing is recorded
    TranslationPipelineBuilder build;
    std::function<std::optional<QString>(const QString& key)> readPreference;
    // The Chinese script converter; found on first use.
    std::function<std::shared_ptr<TranslationOpenCcConverter>()> openCc;
    const common::Clock* clock = &common::systemClock();
    // Whether a catalog model may run; the catalog's own verdict unless a test stands in for the
    // download digests the catalog does not hold yet.
    std::function<bool(const TranslationModelSpec&)> isProductionReady;
    // The engine's memory of translation packs that failed verification.
    std::shared_ptr<TranslationPackFailureMemory> packFailures = std::make_shared<TranslationPackFailureMemory>();
  };

  explicit TranslationInferenceService(Dependencies dependencies);
  ~TranslationInferenceService();

  // The registry's manifest of every production-ready catalog model.
  void registerVerifiedTranslationCores();
  void registerCore(const QString& modelId, TranslationPipelineCache::ManifestFunction manifest);

  QCoro::Task<TranslationOutcome> translate(TranslationRequest request);
  QCoro::Task<TranslationPrewarmOutcome> prewarm(TranslationPrewarmRequest request) {
    return cache_.prewarm(std::move(request));
  }
  QCoro::Task<TranslationPrefetchOutcome> prefetch(std::optional<QString> modelId) {
    return cache_.prefetch(std::move(modelId));
  }
  QCoro::Task<void> cancel(QString requestId) { return cache_.cancel(std::move(requestId)); }
  QCoro::Task<std::vector<TranslationPairStatus>> pairsStatus(std::optional<TranslationQualityProfile> profile);
  QCoro::Task<std::vector<TranslationProfileStatus>> profilesStatus();
  std::optional<QString> legacyModelIdFor(const QString& source, const QString& target) const;

  TranslationPipelineCache& cache() { return cache_; }
  // Where answered requests are recorded; none: nowhere.
  TranslationObservabilityLedger* ledger() const { return deps_.ledger; }
  const common::Clock& clock() const { return *deps_.clock; }

 private:
  struct Source {
    bool ok = false;
    QString code;
    std::optional<LanguageDetectionResult> detection;
  };
  struct ExplicitCall;

  QCoro::Task<TranslationOutcome> translateChecked(const TranslationRequest& request);
  QCoro::Task<ProfileTranslationRun> runProfiles(const TranslationRequest& request, TranslationQualityProfile profile,
                                                 TranslationExecutionPolicy policy, InferencePriority priority,
                                                 QString text, Source source, QString targetCode,
                                                 bool targetWasAutomatic);
  QCoro::Task<NamedModelTranslationRun> translateExplicitModel(ExplicitCall call);
  QCoro::Task<Source> resolveSource(QString label, QString text) const;
  QCoro::Task<QString> convertScript(QString text, OpenCcConversionDirection direction, QString requestId);
  QCoro::Task<bool> manifestInstalled(const QString& modelId);
  // A catalog model without a registered manifest may still run from a pack under the models root.
  QCoro::Task<std::optional<TranslationPackVersion>> verifiedPack(QString modelId);
  QCoro::Task<bool> coreInstalled(TranslationQualityProfile profile);
  QCoro::Task<bool> legacyPairInstalled(QString source, QString target);
  QCoro::Task<bool> directionCanRun(TranslationQualityProfile profile, QString source, QString target);
  QCoro::Task<QSet<QString>> installedAutomaticTargets(TranslationQualityProfile profile);
  QCoro::Task<bool> modelInstalled(const TranslationModelSpec& spec);
  bool productionReady(const TranslationModelSpec& spec) const;

  Dependencies deps_;
  std::optional<TranslationArtifactInstallStore> packs_;
  StructuralTranslationOutputGuard guard_;
  LayeredLanguageIdentifier identifier_;
  QHash<QString, TranslationPipelineCache::ManifestFunction> cores_;
  TranslationPipelineCache cache_;
};

// "webNovelTerminologyReview" when a Chinese web-novel text lost its terms in English, else none.
std::optional<QString> webNovelTranslationQualityWarning(const QString& source, const QString& sourceText, const QString& target,
                                                         const QString& output);
// Deadline, trigger and experimental flag of a request.
TranslationExecutionPolicy executionPolicyOf(const TranslationRequest& request);
InferencePriority priorityOf(const TranslationRequest& request);
// The prompt text of the default context of a request without one.
QString defaultTranslationContextText();
// The missing-package failure for a model that is not installed: its own reason when this version
// can never install it, which no download in the settings would mend.
TranslationFailure packageMissingFor(const TranslationModelSpec& spec);

}  // namespace app
