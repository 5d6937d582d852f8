#include "app/core/translation/pipelines/translation_pipeline_cache.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/text/translation_trigger.h"
#include "common/log.h"

namespace app {

namespace {


constexpr qint64 kWarmChunkBytes = 4194304;
constexpr auto kDefaultPrefetchModel = "translation/hy-mt2-1.8b-q4";

// Called after each wait: a call whose cache went ends here, before it reads anything of it.
void ensureOpen(const common::Lifetime::Guard& cache) {
  if (!cache.alive()) throw InferenceUnavailableFailure(QStringLiteral("the translation pipeline cache closed"));
}

QCoro::Task<void> disposeDetached(std::shared_ptr<TranslationPipeline> pipeline) {
  try {
    co_await pipeline->dispose();
  } catch (const std::exception& error) {
    common::debugLog("translation", QStringLiteral("[translation] disposing an engine nobody holds failed: ") +
                                        QString::fromUtf8(error.what()));
  }
}

}  // namespace

TranslationPipelineCache::TranslationPipelineCache(Dependencies dependencies) : deps_(std::move(dependencies)) {
  loadChain_.complete(true);
}

TranslationPipelineCache::~TranslationPipelineCache() = default;

void TranslationPipelineCache::registerManifest(const QString& modelId, ManifestFunction manifest) {
  manifests_.insert(modelId, std::move(manifest));
}

bool TranslationPipelineCache::isLoaded(const QString& modelId) const {
  return std::any_of(pipelines_.begin(), pipelines_.end(), [&](const auto& entry) { return entry.first == modelId; });
}

QStringList TranslationPipelineCache::loadedModelIds() const {
  QStringList ids;
  for (const auto& entry : pipelines_) ids << entry.first;
  return ids;
}

// --- resolution, cache and load ---------------------------------------------------------------

QCoro::Task<std::optional<ResolvedTranslationPipeline>> TranslationPipelineCache::resolvePipeline(
    QString modelId, InferencePriority priority, std::optional<QString> requestId) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const qint64 started = deps_.clock->monotonicMicros();
  const bool cacheHit = isLoaded(modelId);
  // While it resolves, a request is not generating: a load's release step must not wait for it.
  if (requestId) {
    if (auto found = inFlight_.find(*requestId); found != inFlight_.end()) found->second.onPipeline.reset();
  }
  const auto pipeline = co_await cachedPipeline(modelId, priority, requestId);
  ensureOpen(alive);
  if (!pipeline) co_return std::nullopt;
  const auto manifest = manifests_.value(modelId);
  const auto packVersion = packVersions_.constFind(modelId);
  if (!manifest && packVersion == packVersions_.constEnd()) co_return std::nullopt;
  if (requestId) {
    if (auto found = inFlight_.find(*requestId); found != inFlight_.end()) found->second.onPipeline = modelId;
  }
  ResolvedTranslationPipeline resolved;
  resolved.pipeline = pipeline;
  resolved.origin = {modelId, manifest ? manifest().modelVersion : packVersion.value(), isFallbackTranslationModel(modelId)};
  resolved.timing = {{"pipelineCacheHit", cacheHit},
                     {"pipelineResolveMs", std::int64_t{(deps_.clock->monotonicMicros() - started) / 1000}},
                     {"registryVerifyMode", "fast"}};
  co_return resolved;
}

QCoro::Task<std::shared_ptr<TranslationPipeline>> TranslationPipelineCache::cachedPipeline(
    QString modelId, InferencePriority priority, std::optional<QString> requestId) {
  for (const auto& [id, pipeline] : pipelines_)
    if (id == modelId) co_return pipeline;
  if (const auto pending = pendingLoads_.find(modelId); pending != pendingLoads_.end()) {
    const auto shared = pending->second.result;
    co_return co_await shared.result();
  }
  const Completion<bool> previous = loadChain_;
  const Completion<bool> mine;
  loadChain_ = mine;
  const Pending pending;
  pendingLoads_.emplace(modelId, pending);
  runLoad(modelId, priority, requestId, previous, mine, pending);  // detached; settles `pending`
  co_return co_await pending.result.result();
}

QCoro::Task<void> TranslationPipelineCache::runLoad(QString modelId, InferencePriority priority,
                                                    std::optional<QString> requestId, Completion<bool> previous,
                                                    Completion<bool> mine, Pending pending) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  try {
    co_await previous.result();
    ensureOpen(alive);
    std::shared_ptr<TranslationPipeline> pipeline;
    for (const auto& [id, loaded] : pipelines_)
      if (id == modelId) pipeline = loaded;
    if (!pipeline) {
      co_await releasePipelinesExcept(modelId, requestId);
      ensureOpen(alive);
      pipeline = co_await loadVerifiedPipeline(modelId, priority);
      if (pipeline) pipelines_.emplace_back(modelId, pipeline);
    }
    pending.result.complete(pipeline);
  } catch (...) {
    pending.result.fail(std::current_exception());
  }
  mine.complete(true);
  if (!alive.alive()) co_return;
  if (const auto found = pendingLoads_.find(modelId);
      found != pendingLoads_.end() && found->second.result.sameAs(pending.result))
    pendingLoads_.erase(found);
}

QCoro::Task<void> TranslationPipelineCache::releasePipelinesExcept(QString modelId, std::optional<QString> requestId) {
  // Requests still resolving or waiting for a load are left out: waiting for them would never end.
  const common::Lifetime::Guard alive = lifetime_.guard();
  for (;;) {
    std::optional<Completion<bool>> running;
    for (const auto& [id, entry] : inFlight_) {
      if (entry.onPipeline && id != requestId) {
        running = entry.ended;
        break;
      }
    }
    if (!running) break;
    co_await running->result();
    ensureOpen(alive);
  }
  const QStringList loaded = loadedModelIds();
  for (const QString& id : loaded) {
    if (id == modelId) continue;
    co_await unloadPipeline(id);
    ensureOpen(alive);
  }
}

QCoro::Task<void> TranslationPipelineCache::unloadPipeline(QString modelId) {
  const auto found = std::find_if(pipelines_.begin(), pipelines_.end(),
                                  [&](const auto& entry) { return entry.first == modelId; });
  if (found == pipelines_.end()) co_return;
  const std::shared_ptr<TranslationPipeline> pipeline = found->second;
  const common::Lifetime::Guard alive = lifetime_.guard();
  std::exception_ptr failure;
  try {
    co_await pipeline->dispose();
  } catch (...) {
    failure = std::current_exception();
  }
  ensureOpen(alive);
  std::erase_if(pipelines_, [&](const auto& entry) { return entry.first == modelId; });
  if (const auto lease = leases_.find(modelId); lease != leases_.end()) {
    ModelLease held = lease->second;
    leases_.erase(lease);
    held.release();
  }
  if (failure) std::rethrow_exception(failure);
}

bool TranslationPipelineCache::inUse(const QString& modelId) const {
  if (pendingLoads_.contains(modelId)) return true;
  return std::any_of(inFlight_.begin(), inFlight_.end(),
                     [&](const auto& entry) { return entry.second.onPipeline == modelId; });
}

QCoro::Task<bool> TranslationPipelineCache::releaseModelForUninstall(QString modelId) {
  if (inUse(modelId)) co_return false;
  // A turn on the load chain: no load or release changes the pipeline table meanwhile.
  const Completion<bool> previous = loadChain_;
  const Completion<bool> mine;
  loadChain_ = mine;
  const common::Lifetime::Guard alive = lifetime_.guard();
  bool released = false;
  std::exception_ptr failure;
  try {
    co_await previous.result();
    ensureOpen(alive);
    released = !inUse(modelId);
    if (released) co_await unloadPipeline(modelId);
  } catch (...) {
    failure = std::current_exception();
  }
  mine.complete(true);
  if (failure) std::rethrow_exception(failure);
  co_return released;
}

QCoro::Task<std::shared_ptr<TranslationPipeline>> TranslationPipelineCache::loadVerifiedPipeline(
    QString modelId, InferencePriority priority) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const auto manifest = manifests_.value(modelId);
  QString folder;
  std::optional<QString> packVersion;
  if (manifest) {
    const auto installed = co_await deps_.registry->installedFast(manifest());
    ensureOpen(alive);
    if (!installed) co_return std::shared_ptr<TranslationPipeline>();
    folder = installed->directory;
  } else {
    const std::optional<TranslationPackVersion> pack = co_await packOf(modelId);
    ensureOpen(alive);
    if (!pack) co_return std::shared_ptr<TranslationPipeline>();
    folder = pack->folder;
    packVersion = pack->version;
  }
  ModelLease lease = deps_.downloads->acquireLease(folder, modelId);
  std::shared_ptr<TranslationPipeline> pipeline;
  try {
    pipeline = co_await deps_.build(modelId, folder, priority);
  } catch (...) {
    lease.release();
    throw;
  }
  if (!pipeline) {
    lease.release();
    co_return std::shared_ptr<TranslationPipeline>();
  }
  if (!alive.alive()) {
    // Built for a cache that went: nobody holds it, so it unloads and gives its model back now.
    lease.release();
    disposeDetached(std::move(pipeline));
    ensureOpen(alive);
  }
  leases_.insert_or_assign(modelId, lease);
  if (packVersion) packVersions_.insert(modelId, *packVersion);
  else packVersions_.remove(modelId);
  co_return pipeline;
}

QCoro::Task<std::optional<TranslationPackVersion>> TranslationPipelineCache::packOf(const QString& modelId) const {
  if (!deps_.packOf) co_return std::nullopt;
  co_return co_await deps_.packOf(modelId);
}

void TranslationPipelineCache::beginRequest(const QString& requestId) {
  inFlight_.insert_or_assign(requestId, InFlight{});
}

void TranslationPipelineCache::endRequest(const QString& requestId) {
  const auto found = inFlight_.find(requestId);
  if (found == inFlight_.end()) return;
  found->second.ended.complete(true);
  inFlight_.erase(found);
}

// --- cancellation ---------------------------------------------------------------------------

QCoro::Task<void> TranslationPipelineCache::cancel(QString requestId) {
  if (requestId.trimmed().isEmpty()) co_return;
  markCancelled(requestId);
  const auto snapshot = pipelines_;
  for (const auto& entry : snapshot) co_await entry.second->cancel(requestId);
}

void TranslationPipelineCache::markCancelled(const QString& requestId) {
  const qint64 now = deps_.clock->monotonicMicros();
  // Expired marks of ids that never ran are dropped here, as their timers would have done.
  for (auto it = cancelledUntil_.begin(); it != cancelledUntil_.end();) {
    if (it.value() <= now && !active_.contains(it.key())) it = cancelledUntil_.erase(it);
    else ++it;
  }
  cancelledUntil_.insert(requestId, now + qint64{deps_.cancelMarkLifetime.count()} * 1000);
}

bool TranslationPipelineCache::isCancelled(const QString& requestId) const {
  const auto found = cancelledUntil_.constFind(requestId);
  if (found == cancelledUntil_.constEnd()) return false;
  return active_.contains(requestId) || deps_.clock->monotonicMicros() < found.value();
}

void TranslationPipelineCache::clearCancellation(const QString& requestId) { cancelledUntil_.remove(requestId); }

void TranslationPipelineCache::setActive(const QString& requestId, bool active) {
  if (active) {
    // A mark that expired before the request started no longer counts.
    if (!isCancelled(requestId)) cancelledUntil_.remove(requestId);
    active_.insert(requestId);
  } else {
    active_.remove(requestId);
  }
}

// --- prewarm --------------------------------------------------------------------------------

QCoro::Task<TranslationPrewarmOutcome> TranslationPipelineCache::prewarm(TranslationPrewarmRequest request) {
  const std::optional<QString> requestId = request.requestId;
  if (requestId) setActive(*requestId, true);
  const common::Lifetime::Guard alive = lifetime_.guard();
  std::exception_ptr failure;
  TranslationPrewarmOutcome outcome;
  try {
    const bool cancelledBefore = requestId && isCancelled(*requestId);
    if (!cancelledBefore) outcome = co_await prewarmWork(request);
    ensureOpen(alive);
    if (requestId && isCancelled(*requestId)) {
      outcome = TranslationPrewarmOutcome{};
      outcome.kind = TranslationPrewarmOutcome::Kind::cancelled;
      outcome.requestId = requestId;
    }
    if (deps_.recordPrewarm) deps_.recordPrewarm(request, outcome);
  } catch (...) {
    failure = std::current_exception();
  }
  if (requestId && alive.alive()) {
    setActive(*requestId, false);
    clearCancellation(*requestId);
  }
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}

QCoro::Task<TranslationPrewarmOutcome> TranslationPipelineCache::prewarmWork(const TranslationPrewarmRequest& request) {
  const qint64 started = deps_.clock->monotonicMicros();
  const std::optional<QString>& requestId = request.requestId;
  const auto elapsedSince = [&](qint64 from) { return (deps_.clock->monotonicMicros() - from) / 1000; };
  TranslationPrewarmOutcome outcome;
  outcome.requestId = requestId;
  const auto refused = [&](const char* code, const char* stage = "unknown") {
    outcome.kind = TranslationPrewarmOutcome::Kind::refused;
    outcome.code = QString::fromLatin1(code);
    outcome.failureStage = QString::fromLatin1(stage);
    outcome.prewarmElapsedMs = elapsedSince(started);
    return outcome;
  };
  const auto cancelledNow = [&] { return requestId && isCancelled(*requestId); };

  const std::optional<QString>& requestedModelId = request.modelId;
  const TranslationQualityProfile profile = request.profile.value_or(TranslationQualityProfile::regular);
  if (!requestedModelId || requestedModelId->trimmed().isEmpty()) co_return refused("modelContractMismatch");
  if (cancelledNow()) co_return refused("cancelled", "cancelled");
  const QString modelId = interactiveReplacementFor(*requestedModelId);
  const auto spec = TranslationModelCatalog::specForModelId(modelId);
  if (!spec || spec->profile() != profile) co_return refused("modelContractMismatch");
  if (!spec->isProductionReady()) co_return refused("packageMissing", "validate");
  const bool registered = manifests_.contains(modelId);
  if (!registered && !deps_.packOf) co_return refused("packageMissing", "validate");

  const qint64 verifyStarted = deps_.clock->monotonicMicros();
  const common::Lifetime::Guard alive = lifetime_.guard();
  bool installed = false;
  if (registered) installed = (co_await deps_.registry->inspectFast(manifests_.value(modelId)())).state == ModelInstallState::installed;
  else installed = (co_await packOf(modelId)).has_value();
  ensureOpen(alive);
  if (cancelledNow()) co_return refused("cancelled", "cancelled");
  if (!installed) {
    refused("packageMissing", "validate");
    outcome.verifyElapsedMs = elapsedSince(verifyStarted);
    co_return outcome;
  }

  const bool cacheHit = isLoaded(modelId);
  std::shared_ptr<TranslationPipeline> pipeline;
  try {
    pipeline = co_await cachedPipeline(modelId, InferencePriority::background, std::nullopt);
  } catch (...) {
    ensureOpen(alive);
    const auto error = std::current_exception();
    outcome.kind = TranslationPrewarmOutcome::Kind::pipelineFailed;
    outcome.prewarmElapsedMs = elapsedSince(started);
    outcome.code = coerceTranslationFailure(error).code();
    outcome.verifyElapsedMs = elapsedSince(verifyStarted);
    outcome.failureStage = QStringLiteral("unknown");
    try {
      std::rethrow_exception(error);
    } catch (const TranslationRuntimeFailure& runtime) {
      outcome.runtimeFailureCode = runtime.failureCode();
      outcome.failureStage = runtime.stage();
      outcome.nativeStatus = runtime.nativeStatus();
      outcome.nativeReturnCode = runtime.nativeReturnCode();
      outcome.executionReport = runtime.details().executionReport;
    } catch (...) {
    }
    co_return outcome;
  }
  ensureOpen(alive);
  if (cancelledNow()) co_return refused("cancelled", "cancelled");

  outcome.kind = TranslationPrewarmOutcome::Kind::finished;
  outcome.ready = pipeline != nullptr;
  if (outcome.ready && pipeline->kind() == TranslationPipelineKind::hostRuntime) {
    if (const auto last = pipeline->executionReport()) outcome.executionReport = last->fields;
  }
  outcome.pipelineCacheHit = cacheHit;
  outcome.verifyElapsedMs = elapsedSince(verifyStarted);
  outcome.requestedModelId = *requestedModelId;
  outcome.modelId = modelId;
  outcome.prewarmElapsedMs = elapsedSince(started);
  co_return outcome;
}

// --- prefetch -------------------------------------------------------------------------------

QString TranslationPipelineCache::prefetchModelId(const std::optional<QString>& modelId) const {
  if (modelId && !modelId->trimmed().isEmpty()) return modelId->trimmed();
  try {
    const auto read = [&](const QString& key) {
      return deps_.readPreference ? deps_.readPreference(key) : std::optional<QString>();
    };
    const auto profile = TranslationModelCatalog::parseProfile(read(QStringLiteral("translation.qualityProfile")));
    return TranslationModelCatalog::selectableModelIdFor(
        profile, read(TranslationModelCatalog::selectedModelPreferenceKeyFor(profile)));
  } catch (const std::exception& error) {
    common::debugLog("translation", QStringLiteral("[translation] prefetch falls back to the default model: ") +
                                        QString::fromUtf8(error.what()));
    return QString::fromLatin1(kDefaultPrefetchModel);
  }
}

namespace {

QCoro::Task<void> warmDetached(QString path, std::shared_ptr<QSet<QString>> claimed) {
  try {
    QFuture<qint64> warming = QtConcurrent::run(&warmTranslationModelFile, path);
    co_await warming;
  } catch (const std::exception& error) {
    common::debugLog("translation", QStringLiteral("[translation] warming %1 failed: %2")
                                        .arg(path, QString::fromUtf8(error.what())));
  }
  claimed->remove(path);
}

}  // namespace

QCoro::Task<TranslationPrefetchOutcome> TranslationPipelineCache::prefetch(std::optional<QString> requestedModelId) {
  TranslationPrefetchOutcome outcome;
  outcome.modelId = prefetchModelId(requestedModelId);
  const QString& modelId = outcome.modelId;
  const auto spec = TranslationModelCatalog::specForModelId(modelId);
  if (!spec || !spec->isProductionReady() || !manifests_.contains(modelId)) co_return outcome;
  const common::Lifetime::Guard alive = lifetime_.guard();
  const auto installed = co_await deps_.registry->installedFast(manifests_.value(modelId)());
  ensureOpen(alive);
  if (!installed) co_return outcome;
  outcome.installed = true;
  const QStringList names = spec->backend() == TranslationBackendKind::small100Onnx
                                ? QStringList{QStringLiteral("encoder_model.onnx"), QStringLiteral("decoder_model_merged.onnx")}
                                : QStringList{QStringLiteral("model.gguf")};
  QStringList present;
  for (const QString& name : names) {
    const QString path = installed->directory + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) present << path;
  }
  outcome.filesPresent = present.size() == names.size();
  if (outcome.filesPresent) {
    for (const QString& path : present) {
      if (prefetched_->contains(path)) continue;
      prefetched_->insert(path);
      warmDetached(path, prefetched_);
    }
  }
  co_return outcome;
}


qint64 warmTranslationModelFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return 0;
  if (!file.open(QIODevice::ReadOnly))
    throw std::system_error(EACCES, std::generic_category(), "cannot open " + path.toStdString());
  QByteArray chunk(kWarmChunkBytes, Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    const qint64 read = file.read(chunk.data(), chunk.size());
    if (read < 0) throw std::system_error(EIO, std::generic_category(), "cannot read " + path.toStdString());
    if (read == 0) break;
    total += read;
  }
  return total;
}

// --- profile loader -------------------------------------------------------------------------

std::optional<QString> DefaultTranslationPipelineLoader::resolveModelId(TranslationQualityProfile profile) const {
  const QString modelId = TranslationModelCatalog::specFor(profile).modelId();
  if (!cache_.hasManifest(modelId)) return std::nullopt;
  return modelId;
}

QCoro::Task<ResolvedTranslationPipeline> DefaultTranslationPipelineLoader::load(TranslationQualityProfile profile,
                                                                               QString requestId) {
  const auto modelId = resolveModelId(profile);
  if (!modelId) throw PackageMissingFailure();
  auto resolved = co_await cache_.resolvePipeline(*modelId, InferencePriority::interactive, requestId);
  if (!resolved) throw PackageMissingFailure();
  co_return std::move(*resolved);
}

}  // namespace app
