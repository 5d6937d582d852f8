#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/messages/translation_request.h"
#include "app/core/translation/messages/translation_status.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "app/core/translation/text/translation_trigger.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/lifetime.h"

namespace app {

class ModelRegistry;

// What a prewarm came to.
struct TranslationPrewarmOutcome {
  enum class Kind {
    refused,         // before any load: `code` at `failureStage`
    cancelled,       // its request was cancelled while it ran
    pipelineFailed,  // the load threw
    finished,        // the load ran: ready unless the builder had no engine
  };
  Kind kind = Kind::refused;
  std::optional<QString> requestId;
  QString code;                          // refused, pipelineFailed
  QString failureStage;                  // refused; pipelineFailed: the runtime's stage, else "unknown"
  std::optional<qint64> verifyElapsedMs;  // from the install check on; refused: set when that check refused
  qint64 prewarmElapsedMs = 0;
  // pipelineFailed by the host runtime: its own code, status and report.
  std::optional<QString> runtimeFailureCode;
  std::optional<QString> nativeStatus;
  std::optional<qint64> nativeReturnCode;
  std::optional<common::Json> executionReport;  // also finished on the host runtime: its load report
  // finished
  bool ready = false;
  bool pipelineCacheHit = false;
  QString requestedModelId;
  QString modelId;
};

// A verified translation pack of a model: its version folder and version.
struct TranslationPackVersion {
  QString folder;
  QString version;
};

// Builds the engine of an installed model (its version folder); null when no engine fits.
using TranslationPipelineBuilder = std::function<QCoro::Task<std::shared_ptr<TranslationPipeline>>(
    QString modelId, QString versionFolder, InferencePriority priority)>;

// The pipeline management of the translation service: model id to a ready pipeline through a
// cache that keeps one model resident, loads in start order under a model lease, prewarm,
// prefetch and the cancellation marks of request ids. Lives on the main window's event loop. A
// call still open when the cache goes ends with InferenceUnavailableFailure, touching nothing of it.
class TranslationPipelineCache {
 public:
  struct Dependencies {
    ModelRegistry* registry = nullptr;
    ModelDownloadManager* downloads = nullptr;
    TranslationPipelineBuilder build;
    // Called with every prewarm that ran to an outcome; not awaited.
    std::function<void(const TranslationPrewarmRequest&, const TranslationPrewarmOutcome&)> recordPrewarm;
    std::function<std::optional<QString>(const QString& key)> readPreference;
    const common::Clock* clock = &common::systemClock();
    std::chrono::milliseconds cancelMarkLifetime{5000};
    // The verified pack of a model without a manifest (one carried over from an earlier version's
    // models root); none: such a model has nothing to load.
    std::function<QCoro::Task<std::optional<TranslationPackVersion>>(QString modelId)> packOf;
  };
  using ManifestFunction = std::function<LocalModelManifest()>;

  explicit TranslationPipelineCache(Dependencies dependencies);
  ~TranslationPipelineCache();
  TranslationPipelineCache(const TranslationPipelineCache&) = delete;
  TranslationPipelineCache& operator=(const TranslationPipelineCache&) = delete;

  // Registered models, and models without a manifest that have a verified pack, can be loaded.
  void registerManifest(const QString& modelId, ManifestFunction manifest);
  bool hasManifest(const QString& modelId) const { return manifests_.contains(modelId); }

  QCoro::Task<std::optional<ResolvedTranslationPipeline>> resolvePipeline(
      QString modelId, InferencePriority priority = InferencePriority::interactive,
      std::optional<QString> requestId = std::nullopt);

  // The request path brackets every translate request with an id with these; a load never
  // disposes a pipeline while a request that got one from resolvePipeline is still running.
  void beginRequest(const QString& requestId);
  void endRequest(const QString& requestId);

  QCoro::Task<TranslationPrewarmOutcome> prewarm(TranslationPrewarmRequest request);
  // The named model (trimmed), else the stored profile's selected model.
  QCoro::Task<TranslationPrefetchOutcome> prefetch(std::optional<QString> modelId);
  // Marks the id and asks every loaded pipeline to stop it; a blank id does nothing.
  QCoro::Task<void> cancel(QString requestId);

  // A mark lasts its lifetime, or while a request of that id is active, until cleared.
  void markCancelled(const QString& requestId);
  bool isCancelled(const QString& requestId) const;
  void clearCancellation(const QString& requestId);
  void setActive(const QString& requestId, bool active);

  // The model id unchanged.
  QString interactiveReplacementFor(const QString& modelId) const { return modelId; }

  // Asked before the model's files are removed: false while a request runs on its pipeline or the
  // model is loading; otherwise an idle pipeline of it is disposed and its lease given back, true.
  QCoro::Task<bool> releaseModelForUninstall(QString modelId);

  bool isLoaded(const QString& modelId) const;
  QStringList loadedModelIds() const;

 private:
  struct Pending {
    Completion<std::shared_ptr<TranslationPipeline>> result;
  };
  struct InFlight {
    Completion<bool> ended;
    std::optional<QString> onPipeline;  // the model whose pipeline it got and may be generating on
  };

  QCoro::Task<std::shared_ptr<TranslationPipeline>> cachedPipeline(QString modelId, InferencePriority priority,
                                                                   std::optional<QString> requestId);
  QCoro::Task<void> runLoad(QString modelId, InferencePriority priority, std::optional<QString> requestId,
                            Completion<bool> previous, Completion<bool> mine, Pending pending);
  QCoro::Task<std::shared_ptr<TranslationPipeline>> loadVerifiedPipeline(QString modelId, InferencePriority priority);
  QCoro::Task<void> releasePipelinesExcept(QString modelId, std::optional<QString> requestId);
  // Disposes the loaded pipeline of the model and releases its lease; both also when disposing throws.
  QCoro::Task<void> unloadPipeline(QString modelId);
  bool inUse(const QString& modelId) const;
  QCoro::Task<TranslationPrewarmOutcome> prewarmWork(const TranslationPrewarmRequest& request);
  QString prefetchModelId(const std::optional<QString>& modelId) const;
  QCoro::Task<std::optional<TranslationPackVersion>> packOf(const QString& modelId) const;

  Dependencies deps_;
  std::vector<std::pair<QString, std::shared_ptr<TranslationPipeline>>> pipelines_;  // insertion order
  std::map<QString, Pending> pendingLoads_;
  QHash<QString, ManifestFunction> manifests_;
  QHash<QString, QString> packVersions_;  // model id -> version of the pack its pipeline was built from
  std::map<QString, ModelLease> leases_;
  Completion<bool> loadChain_;
  QHash<QString, qint64> cancelledUntil_;  // id -> monotonic expiry in microseconds
  QSet<QString> active_;
  std::map<QString, InFlight> inFlight_;
  // Shared with the detached warmings, which may outlive the cache.
  std::shared_ptr<QSet<QString>> prefetched_ = std::make_shared<QSet<QString>>();
  common::Lifetime lifetime_;  // last: it ends first
};

// Reads a file to its end in 4 MiB chunks so that it sits in the file cache; the bytes read, 0 for a
// missing file. Throws std::system_error when a read fails.
qint64 warmTranslationModelFile(const QString& path);

// Resolves a profile's default model; PackageMissingFailure when it has no manifest or no pipeline.
class DefaultTranslationPipelineLoader {
 public:
  explicit DefaultTranslationPipelineLoader(TranslationPipelineCache& cache) : cache_(cache) {}
  std::optional<QString> resolveModelId(TranslationQualityProfile profile) const;
  QCoro::Task<ResolvedTranslationPipeline> load(TranslationQualityProfile profile, QString requestId);

 private:
  TranslationPipelineCache& cache_;
};

}  // namespace app
