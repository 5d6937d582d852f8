#include "app/core/ocr/local/ocr_inference_service.h"

#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_diagnostic_messages.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/ocr/local/ocr_dictionary.h"
#include "app/core/ocr/local/ocr_image_ops.h"
#include "app/core/ocr/local/ocr_lifecycle_telemetry.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/storage/user_file.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/crypto.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

namespace {

common::Error ocrError(const QString& code, common::Json details) {
  return {code, ocrFailureMessageForCode(code), std::move(details)};
}

bool isContractFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const OcrModelContractFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

QString failureCodeOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ChannelError& channel) {
    if (channel.code() == QLatin1String("INFERENCE_SHUTDOWN")) return QStringLiteral("inferenceUnavailable");
    if (channel.code() == QLatin1String("INFERENCE_NO_SESSION")) return QStringLiteral("inferenceSessionLost");
    if (channel.code() == QLatin1String("INFERENCE_LOAD_FAILED")) return QStringLiteral("modelLoadFailed");
    return QStringLiteral("inferenceFailed");
  } catch (...) {
    return QStringLiteral("failed");
  }
}

std::optional<QElapsedTimer> startIf(bool on) {
  if (!on) return std::nullopt;
  QElapsedTimer timer;
  timer.start();
  return timer;
}

std::optional<double> msOf(const std::optional<QElapsedTimer>& timer) {
  return timer ? std::optional<double>(elapsedMs(*timer)) : std::nullopt;
}

OcrRunnerHandle nativePolicyRunner(NativeInferenceBridge& bridge, const QString& folder,
                                   const OcrBackendDecision& decision) {
  auto runner = std::make_shared<NativeTensorRunner>(bridge, folder, decision);
  return {runner, [runner] { return runner->dispose(); }};
}

}  // namespace

common::Error ocrFailureFrom(const std::exception_ptr& error) {
  const QString code = failureCodeOf(error);
  common::debugLog("ocr", QStringLiteral("recognition failed (%1): %2").arg(code, common::exceptionText(error)));
  return ocrError(code, nullptr);
}

struct OcrInferenceService::Entry {
  QString pipelineId;
  QString modelLeaseGeneration;
  QString pipelineCacheKey;
  std::shared_ptr<OcrPipeline> pipeline;
  OcrRunnerHandle handle;
  ModelLease lease;
  int references = 0;
  bool retired = false;
  std::optional<Completion<bool>> drained;
  std::optional<Completion<bool>> disposed;
};

struct OcrInferenceService::Resolution {
  EntryPtr entry;
  bool pipelineCacheHit = false;
  double pipelineCacheLookupMs = 0;
  double pipelineCreateLoadMs = 0;
  std::optional<QString> pipelineRetireReason;
};

struct OcrInferenceService::Request {
  std::optional<QString> imagePath;
  QString pipelineId;
  QString requestId;
  bool diagnostic = false;
  std::optional<InferencePlanBackend> backend;
  QString requestType;
  std::optional<OcrPipelineDescriptor> descriptor;
  LocalModelManifest manifest;
  bool hadCachedEntry = false;
  std::optional<FastInstalledModel> model;
  OcrBackendDecision decision;
  std::optional<QElapsedTimer> resolveLoad;
  std::optional<QElapsedTimer> registryVerify;
  OcrDiagnosticMeasurements m;
};

OcrInferenceService::OcrInferenceService(ModelRegistry& registry, ModelDownloadManager& downloads,
                                         NativeInferenceBridge& bridge, Options options)
    : registry_(registry),
      downloads_(downloads),
      options_(options),
      runnerFactory_([&bridge](const QString& folder, const OcrBackendDecision& decision) {
        return nativePolicyRunner(bridge, folder, decision);
      }) {}

OcrInferenceService::~OcrInferenceService() = default;

std::optional<int> OcrInferenceService::cachedReferenceCount(const QString& pipelineId) const {
  for (const auto& [id, entry] : cache_)
    if (id == pipelineId) return entry->references;
  return std::nullopt;
}

void OcrInferenceService::record(const Request& request, const char* event, const char* stage,
                                 const std::optional<QString>& errorCode) {
  if (options_.telemetry)
    options_.telemetry->record(kOcrTelemetryDeadlineMs, QString::fromLatin1(event), request.pipelineId,
                               request.requestId, QString::fromLatin1(stage), errorCode);
}

void OcrInferenceService::cleanUp(const QString& requestId) {
  active_.erase(requestId);
  clearCancellation(requestId);
  inFlight_.erase(requestId);
  if (const auto found = completers_.find(requestId); found != completers_.end()) {
    const auto done = found->second;
    completers_.erase(found);
    done.complete(true);
  }
}

OcrRecognizeOutcome OcrInferenceService::finish(const Request& request, OcrRecognizeOutcome outcome,
                                                const char* stage) {
  const std::optional<QString> code = outcome ? std::nullopt : std::optional<QString>(outcome.error().code);
  record(request, outcome ? "ocr_native_response_received" : "ocr_failed", stage, code);
  record(request, "request_terminal", stage, code);
  cleanUp(request.requestId);
  return outcome;
}

OcrRecognizeOutcome OcrInferenceService::cancelledReply(const Request& request) {
  return finish(request,
                ocrError(QStringLiteral("cancelled"),
                         {{"failureCode", "cancelled"}, {"failureStage", "cancelled"},
                          {"requestId", request.requestId.toStdString()},
                          {"pipelineId", request.pipelineId.toStdString()}}),
                "cancelled");
}

void OcrInferenceService::markCancelled(const QString& requestId) {
  cancelled_.insert(requestId);
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, [this, requestId] {
    if (const auto found = cancellationTimers_.find(requestId); found != cancellationTimers_.end()) {
      found->second.release()->deleteLater();  // inside its own signal
      cancellationTimers_.erase(found);
    }
    if (!active_.contains(requestId)) cancelled_.erase(requestId);
  });
  timer->start(options_.cancellationMemory);
  cancellationTimers_[requestId] = std::move(timer);
}

void OcrInferenceService::clearCancellation(const QString& requestId) {
  cancellationTimers_.erase(requestId);
  cancelled_.erase(requestId);
}

QCoro::Task<void> OcrInferenceService::cancel(QString requestId) {
  const QString id = requestId.trimmed();
  if (id.isEmpty()) co_return;
  markCancelled(id);
  if (const auto entry = inFlight_.find(id); entry != inFlight_.end()) {
    const auto pipeline = entry->second->pipeline;
    co_await pipeline->cancelRequest(id);
  }
  if (const auto done = completers_.find(id); done != completers_.end() && active_.contains(id)) {
    const auto completion = done->second;
    co_await completion.result();
  }
}

QCoro::Task<std::vector<OcrPipelineStatus>> OcrInferenceService::pipelines() {
  std::vector<OcrPipelineStatus> list;
  for (const auto& [id, descriptor] : builtInOcrPipelines()) {
    const auto snapshot = co_await registry_.inspectFast(descriptor.manifestFactory());
    list.push_back({id, snapshot.state == ModelInstallState::installed, snapshot.version, snapshot.error});
  }
  co_return list;
}

QCoro::Task<OcrRecognizeOutcome> OcrInferenceService::recognize(OcrRecognizeRequest asked) {
  auto request = std::make_shared<Request>();
  request->imagePath = std::move(asked.imagePath);
  request->pipelineId = asked.pipelineId.value_or(kDefaultOcrPipelineId);
  request->requestId = asked.requestId.value_or(QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
  request->diagnostic = asked.diagnostic || asked.benchmark;
  request->backend = std::move(asked.backend);
  request->requestType = asked.requestType.value_or(QString::fromLatin1(asked.benchmark ? "benchmark" : "ordinary"));

  const QString id = request->requestId;
  active_.insert(id);
  completers_[id] = Completion<bool>();
  std::exception_ptr error;
  std::optional<OcrRecognizeOutcome> outcome;
  try {
    outcome = co_await run(request);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // Failures before the pipeline (registry, files, decoder) reach the caller as errors.
    cleanUp(id);
    if (options_.telemetry) options_.telemetry->forget(id);
    std::rethrow_exception(error);
  }
  co_return std::move(*outcome);
}

QCoro::Task<OcrRecognizeOutcome> OcrInferenceService::run(std::shared_ptr<Request> request) {
  const QString id = request->requestId;
  const auto failure = [&](const char* code, bool withVersion) {
    common::Json ids = {{"requestId", id.toStdString()}, {"pipelineId", request->pipelineId.toStdString()}};
    if (withVersion) ids["modelVersion"] = request->manifest.modelVersion.toStdString();
    return ocrError(QString::fromLatin1(code), std::move(ids));
  };
  record(*request, "ocr_request_created", "request");
  if (isCancelled(id)) co_return cancelledReply(*request);
  if (!request->imagePath || request->imagePath->isEmpty())
    co_return finish(*request, failure("badArgs", false), "validate");
  request->descriptor = ocrPipelineDescriptor(request->pipelineId);
  if (!request->descriptor)
    co_return finish(*request, failure("unknownPipeline", false), "validate");

  request->manifest = request->descriptor->manifestFactory();
  request->resolveLoad = startIf(request->diagnostic);
  request->registryVerify = startIf(request->diagnostic);
  request->hadCachedEntry = cachedReferenceCount(request->pipelineId).has_value();
  request->model = co_await resolveModel(request);
  if (isCancelled(id)) co_return cancelledReply(*request);
  if (!request->model)
    co_return finish(*request,
                     ocrError(QStringLiteral("modelMissing"),
                              {{"pipelineId", request->pipelineId.toStdString()},
                               {"modelVersion", request->manifest.modelVersion.toStdString()},
                               {"requestId", id.toStdString()}}),
                     "validate");

  // A named file is read by its resolved path, so a link swapped in after the check is not followed.
  QString path = *request->imagePath;
  if (options_.inputRule) {
    bool refused = false;
    try {
      path = options_.inputRule->vet(path).value_or(QString());
    } catch (const InputFileRefused&) {
      refused = true;
    }
    if (refused) co_return finish(*request, failure("inputRefused", true), "validate");
  }
  if (path.isEmpty() || !QFileInfo(path).isFile())
    co_return finish(*request, failure("inputMissing", true), "validate");

  record(*request, "ocr_input_read_started", "input");
  auto readTimer = startIf(request->diagnostic);
  QByteArray bytes;
  QString readError;
  co_await QtConcurrent::run([&bytes, &readError, &path] {
    UserFileBytes file = readUserFile(path);  // within the size limit of chosen files
    if (file.bytes) bytes = std::move(*file.bytes);
    else readError = file.error;
  });
  if (!readError.isEmpty()) throw std::runtime_error(readError.toStdString());
  request->m.fileReadMs = msOf(readTimer);
  if (isCancelled(id)) co_return cancelledReply(*request);
  record(*request, "ocr_input_read_completed", "input");
  request->m.fileSize = bytes.size();
  if (request->diagnostic) request->m.inputSha256 = common::sha256Hex(bytes);

  record(*request, "ocr_image_decode_started", "input");
  auto decodeTimer = startIf(request->diagnostic);
  QImage image;
  co_await QtConcurrent::run([&image, &bytes, &path] {
    // Checked against the pixel limit by its header before it is decoded.
    const UserImage decoded = decodeUserImage(bytes, path);
    if (!decoded.image.isNull()) image = toOcrRgb(decoded.image);
  });
  request->m.imageDecodeMs = msOf(decodeTimer);
  record(*request, "ocr_image_decode_completed", "input",
         image.isNull() ? std::optional<QString>(QStringLiteral("decodeFailed")) : std::nullopt);
  if (image.isNull()) co_return finish(*request, failure("decodeFailed", true), "decode");
  request->m.imageWidth = image.width();
  request->m.imageHeight = image.height();

  request->decision = OcrBackendPolicy::decide(image.width(), image.height(), request->manifest.modelVersion,
                                               request->pipelineId, request->requestType,
                                               OcrBackendPolicy::askedBackend(request->backend));
  co_return co_await runResolved(request, std::move(image));
}

QCoro::Task<std::optional<FastInstalledModel>> OcrInferenceService::resolveModel(std::shared_ptr<Request> request) {
  record(*request, "ocr_model_resolution_started", "model");
  std::optional<FastInstalledModel> model = co_await registry_.installedFast(request->manifest);
  if (isCancelled(request->requestId)) co_return model;
  std::optional<QString> cachedGeneration;
  for (const auto& [id, entry] : cache_)
    if (id == request->pipelineId) cachedGeneration = entry->modelLeaseGeneration;
  if (!model || (cachedGeneration && *cachedGeneration != model->key)) {
    record(*request, "ocr_model_trust_verify_started", "model");
    const auto folder = co_await registry_.installedDir(request->manifest);
    if (isCancelled(request->requestId)) co_return std::nullopt;
    record(*request, "ocr_model_trust_verify_completed", "model",
           folder ? std::nullopt : std::optional<QString>(QStringLiteral("modelMissing")));
    model.reset();
    if (folder) {
      model = co_await registry_.installedFast(request->manifest);
      if (!model) model = FastInstalledModel{*folder, QFileInfo(*folder).fileName()};
    }
  }
  record(*request, "ocr_model_resolution_completed", "model",
         model ? std::nullopt : std::optional<QString>(QStringLiteral("modelMissing")));
  request->m.registryVerifyMs = msOf(request->registryVerify);
  co_return model;
}

QCoro::Task<OcrRecognizeOutcome> OcrInferenceService::runResolved(std::shared_ptr<Request> request, QImage image) {
  const QString id = request->requestId;
  record(*request, "ocr_queued", "coordinator");
  auto resolution = std::make_shared<std::optional<Resolution>>();
  EntryPtr held;
  std::exception_ptr error;
  bool cancelledAtCheck = false;
  std::optional<OcrRecognition> recognition;
  try {
    // Jobs are named before they are awaited: GCC 12 destroys temporaries of a co_await twice.
    common::SerialQueue::Job job = [this, request, resolution] { return pipelineFor(request, resolution); };
    co_await pipelineLock_.run(std::move(job));
    held = (*resolution)->entry;
    if (isCancelled(id)) {
      cancelledAtCheck = true;
    } else {
      record(*request, "ocr_dequeued", "coordinator");
      inFlight_[id] = held;
      request->m.modelResolveLoadMs = msOf(request->resolveLoad);
      const auto runner = held->handle.runner;
      if (request->diagnostic) runner->clearDiagnosticExecutionReports(id);
      record(*request, "ocr_worker_start_requested", "inference");
      record(*request, "ocr_worker_ready", "inference");
      record(*request, "ocr_inference_started", "inference");
      cancelledAtCheck = isCancelled(id);
      if (!cancelledAtCheck) {
        const OcrRequestContext context{id, [this, id] { return isCancelled(id); }};
        std::optional<OcrTraceContext> traceContext;
        if (request->diagnostic)
          traceContext = OcrTraceContext{id, request->m.inputSha256, request->pipelineId,
                                         request->manifest.modelVersion};
        std::optional<OcrRunTrace> trace;
        const auto pipeline = held->pipeline;
        std::function<void(OcrRunTrace)> keepTrace = [&trace](OcrRunTrace t) { trace = std::move(t); };
        OcrResult result = co_await pipeline->recognize(image, &context, traceContext, std::move(keepTrace));
        cancelledAtCheck = isCancelled(id);
        if (!cancelledAtCheck) {
          auto finalize = startIf(request->diagnostic);
          recognition = OcrRecognition{id, request->pipelineId, request->manifest.modelVersion, result, std::nullopt};
          if (request->diagnostic) {
            const common::Json lines = encodeOcrLines(result.lines);
            auto& m = request->m;
            m.requestId = id;
            m.pipelineId = request->pipelineId;
            m.modelVersion = request->manifest.modelVersion;
            m.decision = request->decision;
            for (OcrExecutionReport& report : runner->diagnosticExecutionReports(id))
              m.reports.push_back(std::move(report.fields));
            runner->clearDiagnosticExecutionReports(id);
            m.pipelineCacheHit = (*resolution)->pipelineCacheHit;
            m.pipelineCacheLookupMs = (*resolution)->pipelineCacheLookupMs;
            m.pipelineCreateLoadMs = (*resolution)->pipelineCreateLoadMs;
            m.pipelineRetireReason = (*resolution)->pipelineRetireReason;
            m.registryVerifyMode = request->hadCachedEntry ? QStringLiteral("fast") : QStringLiteral("full");
            m.modelLeaseGeneration = held->modelLeaseGeneration;
            m.pipelineCacheKey = held->pipelineCacheKey;
            m.pipelineMs = result.elapsedMs;
            m.responseFinalizeMs = msOf(finalize);
            m.trace = trace;
            recognition->uiDiagnostic = buildOcrUiDiagnostic(m, result.text, lines);
          }
        }
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (held) {
    held->handle.runner->clearDiagnosticExecutionReports(id);
    release(held);
  }
  if (error) {
    if (isCancelled(id)) co_return cancelledReply(*request);
    const bool contract = isContractFailure(error);
    common::Error failure;
    if (contract) {
      common::debugLog("ocr", QStringLiteral("pipeline %1 retired: %2")
                                  .arg(request->pipelineId, common::exceptionText(error)));
      const QString pipelineId = request->pipelineId;
      common::SerialQueue::Job job = [this, pipelineId] { return retirePipeline(pipelineId); };
      co_await pipelineLock_.run(std::move(job));
      failure = ocrError(QStringLiteral("modelContractMismatch"), nullptr);
    } else {
      failure = ocrFailureFrom(error);
    }
    failure.details = {{"requestId", id.toStdString()},
                       {"pipelineId", request->pipelineId.toStdString()},
                       {"modelVersion", request->manifest.modelVersion.toStdString()}};
    co_return finish(*request, std::move(failure), contract ? "model" : "inference");
  }
  if (cancelledAtCheck) co_return cancelledReply(*request);
  co_return finish(*request, std::move(*recognition), "inference");
}

QCoro::Task<void> OcrInferenceService::pipelineFor(std::shared_ptr<Request> request,
                                                   std::shared_ptr<std::optional<Resolution>> out) {
  record(*request, "ocr_model_load_started", "model");
  QElapsedTimer lookup;
  lookup.start();
  std::optional<QString> reason;
  const auto snapshot = cache_;
  for (const auto& [id, entry] : snapshot) {
    if (id == request->pipelineId) continue;
    std::erase_if(cache_, [&](const auto& item) { return item.second == entry; });
    co_await retire(entry);
    if (!reason) reason = QStringLiteral("different_pipeline_requested");
  }
  const QString cacheKey = request->decision.cacheKey();
  const auto& model = *request->model;
  for (const auto& [id, entry] : cache_) {
    if (id != request->pipelineId) continue;
    if (entry->modelLeaseGeneration == model.key && entry->pipelineCacheKey == cacheKey) {
      retain(entry);
      record(*request, "ocr_model_load_completed", "model");
      *out = Resolution{entry, true, elapsedMs(lookup), 0, reason};
      co_return;
    }
    const EntryPtr stale = entry;
    std::erase_if(cache_, [&](const auto& item) { return item.second == stale; });
    co_await retire(stale);
    if (!reason)
      reason = stale->pipelineCacheKey == cacheKey ? QStringLiteral("model_revision_changed")
                                                   : QStringLiteral("backend_provider_cache_key_changed");
    break;
  }
  const double lookupMs = elapsedMs(lookup);
  QElapsedTimer create;
  create.start();
  const QStringList dictionary = readOcrDictionary(QDir(model.directory).filePath("keys.txt"));

  OcrRunnerHandle handle = runnerFactory_(model.directory, request->decision);
  std::optional<ModelLease> lease;
  EntryPtr entry;
  std::exception_ptr error;
  try {
    lease = downloads_.acquireLease(model.directory, request->pipelineId);
    auto pipeline = std::make_shared<OcrPipeline>(handle.runner, request->descriptor->spec, dictionary);
    co_await pipeline->load();
    entry = std::make_shared<Entry>(
        Entry{request->pipelineId, model.key, cacheKey, pipeline, handle, *lease, 0, false, {}, {}});
    cache_.emplace_back(request->pipelineId, entry);
    retain(entry);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (lease) lease->release();
    try {
      co_await handle.dispose();
    } catch (...) {
      // The build's own failure is the one passed on.
      common::debugLog("ocr", QStringLiteral("runner not disposed after a failed load: ") +
                                  common::exceptionText(std::current_exception()));
    }
    std::rethrow_exception(error);
  }
  record(*request, "ocr_model_load_completed", "model");
  *out = Resolution{entry, false, lookupMs, elapsedMs(create), reason};
}

void OcrInferenceService::retain(const EntryPtr& entry) {
  if (entry->retired) throw std::logic_error("OCR pipeline entry 已退出缓存");
  ++entry->references;
}

void OcrInferenceService::release(const EntryPtr& entry) {
  if (entry->references == 0) return;
  if (--entry->references == 0 && entry->retired && entry->drained) entry->drained->complete(true);
}

QCoro::Task<void> OcrInferenceService::retire(EntryPtr entry) {
  entry->retired = true;
  if (entry->references > 0) {
    if (!entry->drained) entry->drained = Completion<bool>();
    const auto drained = *entry->drained;
    co_await drained.result();
  }
  co_await disposeOnce(entry);
}

QCoro::Task<void> OcrInferenceService::disposeOnce(EntryPtr entry) {
  if (entry->disposed) {
    const auto disposed = *entry->disposed;
    co_await disposed.result();
    co_return;
  }
  const Completion<bool> disposed;
  entry->disposed = disposed;
  std::exception_ptr error;
  try {
    co_await entry->handle.dispose();
  } catch (...) {
    error = std::current_exception();
  }
  entry->lease.release();  // even when unloading failed
  if (error) {
    disposed.fail(error);
    std::rethrow_exception(error);
  }
  disposed.complete(true);
}

QCoro::Task<void> OcrInferenceService::retirePipeline(QString pipelineId) {
  for (const auto& [id, entry] : cache_) {
    if (id != pipelineId) continue;
    const EntryPtr found = entry;
    std::erase_if(cache_, [&](const auto& item) { return item.second == found; });
    co_await retire(found);
    co_return;
  }
}

QCoro::Task<bool> OcrInferenceService::releaseModelForUninstall(QString modelId) {
  auto released = std::make_shared<bool>(true);
  common::SerialQueue::Job job = [this, modelId, released] { return releaseForUninstall(modelId, released); };
  co_await pipelineLock_.run(std::move(job));
  co_return *released;
}

QCoro::Task<void> OcrInferenceService::releaseForUninstall(QString modelId, std::shared_ptr<bool> released) {
  for (const auto& [id, entry] : cache_) {
    const auto descriptor = ocrPipelineDescriptor(id);
    if (!descriptor || descriptor->manifestFactory().id != modelId) continue;
    if (entry->references > 0) {
      *released = false;
      co_return;
    }
    const EntryPtr idle = entry;
    std::erase_if(cache_, [&](const auto& item) { return item.second == idle; });
    co_await retire(idle);
    co_return;
  }
}

}  // namespace app
