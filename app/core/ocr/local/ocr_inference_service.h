#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QImage>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/ocr/local/native_tensor_runner.h"
#include "app/core/ocr/local/ocr_pipeline.h"
#include "app/core/ocr/local/ocr_pipeline_settings.h"
#include "app/core/ocr/messages/ocr_recognize_request.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/serial_queue.h"

namespace app {

class ModelRegistry;
class NativeInferenceBridge;
class OcrLifecycleTelemetry;

struct OcrRecognition {
  QString requestId;
  QString pipelineId;
  QString modelVersion;
  OcrResult result;
  std::optional<common::Json> uiDiagnostic;  // diagnostic requests only
};

// An ordinary failure is an error whose code is one of "cancelled", "badArgs", "unknownPipeline",
// "modelMissing", "inputRefused", "inputMissing", "decodeFailed", "modelContractMismatch",
// "inferenceUnavailable", "inferenceSessionLost", "modelLoadFailed", "inferenceFailed" or "failed";
// its message is the text users see for the code, its details the request's ids in reply order.
using OcrRecognizeOutcome = common::Expected<OcrRecognition>;

// A built-in pipeline and what the registry's fast check found of its model.
struct OcrPipelineStatus {
  QString id;
  bool installed = false;
  std::optional<QString> version;
  std::optional<QString> error;
};

// The main engine's local text recognition: one request to one outcome. Keeps at most one
// pipeline loaded (three sessions and a model lease); pipeline resolution and retirement run one
// at a time in arrival order, recognitions outside that lock.
class OcrInferenceService {
 public:
  using RunnerFactory = std::function<OcrRunnerHandle(const QString& versionFolder, const OcrBackendDecision&)>;

  struct Options {
    OcrLifecycleTelemetry* telemetry = nullptr;
    std::chrono::milliseconds cancellationMemory{5000};
    // Which image files a request may name; a path outside it answers "inputRefused". None: any.
    const InputFileRule* inputRule = nullptr;
  };

  OcrInferenceService(ModelRegistry& registry, ModelDownloadManager& downloads, NativeInferenceBridge& bridge,
                      Options options);
  OcrInferenceService(ModelRegistry& registry, ModelDownloadManager& downloads, NativeInferenceBridge& bridge)
      : OcrInferenceService(registry, downloads, bridge, Options{}) {}
  ~OcrInferenceService();
  OcrInferenceService(const OcrInferenceService&) = delete;
  OcrInferenceService& operator=(const OcrInferenceService&) = delete;

  // Failures before the pipeline (registry, files) are thrown, as they are not the request's.
  QCoro::Task<OcrRecognizeOutcome> recognize(OcrRecognizeRequest request);
  QCoro::Task<void> cancel(QString requestId);
  QCoro::Task<std::vector<OcrPipelineStatus>> pipelines();

  // Before a model is uninstalled: retires an idle cached pipeline that leases it. False while a
  // recognition runs on that pipeline (the uninstall must then answer that the model is in use).
  QCoro::Task<bool> releaseModelForUninstall(QString modelId);

  void setRunnerFactory(RunnerFactory factory) { runnerFactory_ = std::move(factory); }

  // The cached pipeline's reference count, or none without a cached entry for the id.
  std::optional<int> cachedReferenceCount(const QString& pipelineId) const;
  bool isActive(const QString& requestId) const { return active_.contains(requestId); }

 private:
  struct Entry;
  struct Resolution;
  struct Request;
  using EntryPtr = std::shared_ptr<Entry>;

  QCoro::Task<OcrRecognizeOutcome> run(std::shared_ptr<Request> request);
  QCoro::Task<OcrRecognizeOutcome> runResolved(std::shared_ptr<Request> request, QImage image);
  QCoro::Task<std::optional<FastInstalledModel>> resolveModel(std::shared_ptr<Request> request);
  QCoro::Task<void> pipelineFor(std::shared_ptr<Request> request, std::shared_ptr<std::optional<Resolution>> out);
  QCoro::Task<void> retire(EntryPtr entry);
  QCoro::Task<void> disposeOnce(EntryPtr entry);
  QCoro::Task<void> retirePipeline(QString pipelineId);
  QCoro::Task<void> releaseForUninstall(QString modelId, std::shared_ptr<bool> released);
  void retain(const EntryPtr& entry);
  void release(const EntryPtr& entry);

  void record(const Request& request, const char* event, const char* stage,
              const std::optional<QString>& errorCode = std::nullopt);
  OcrRecognizeOutcome finish(const Request& request, OcrRecognizeOutcome outcome, const char* stage);
  void cleanUp(const QString& requestId);
  bool isCancelled(const QString& requestId) const { return cancelled_.contains(requestId); }
  void markCancelled(const QString& requestId);
  void clearCancellation(const QString& requestId);
  OcrRecognizeOutcome cancelledReply(const Request& request);

  ModelRegistry& registry_;
  ModelDownloadManager& downloads_;
  Options options_;
  RunnerFactory runnerFactory_;
  std::vector<std::pair<QString, EntryPtr>> cache_;  // insertion order
  std::set<QString> active_;
  std::set<QString> cancelled_;
  std::map<QString, std::unique_ptr<QTimer>> cancellationTimers_;
  std::map<QString, EntryPtr> inFlight_;
  std::map<QString, Completion<bool>> completers_;
  common::SerialQueue pipelineLock_;
};

// The error of a failed recognition, without details: host channel codes map to the inference
// codes, everything else to "failed". The cause is logged.
common::Error ocrFailureFrom(const std::exception_ptr& error);

}  // namespace app
