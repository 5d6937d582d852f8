#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>
#include <QString>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "app/core/translation/service/native_translation_wire.h"
#include "common/json.h"

namespace app {

class InferenceResourceCoordinator;

struct TranslationRuntimeRequest {
  QString requestId;
  QString text;
  QString sourceLanguage;
  QString targetLanguage;
  int maxNewTokens = 0;
  InferencePriority priority = InferencePriority::interactive;
  QString sourcePromptCode, targetPromptCode, sourcePromptName, targetPromptName;
  std::optional<TranslationDecodingConfig> decodingConfig;
  std::optional<QString> promptVariant;
  QString translationContext;
  TranslationExecutionPolicy policy;
};

struct TranslationRuntimeResult {
  QString text;
  int generatedTokens = 0;
  bool reachedTokenLimit = false;
  std::optional<QString> stopReason;
  bool repetitionDetected = false;
  common::Json executionReport = common::Json::object();
};

// One model loaded in a host session. Every call holds a lease of the engine's inference
// coordinator: load and run one that counts toward capacity, cancel and unload one that does not,
// so they reach the host while a run holds the slot.
class NativeTranslationRuntime {
 public:
  struct LoadRequest {
    QString folder;
    TranslationDecodingConfig decodingConfig;
    InferenceExecutionPlan plan;
    QString modelId;
    InferencePriority priority = InferencePriority::interactive;
    QString promptFamily;
  };

  // Throws "translationProfessionalRuntimeUnavailable" for a reply without a numeric session id,
  // a TranslationRuntimeFailure for a host error.
  static QCoro::Task<std::shared_ptr<NativeTranslationRuntime>> load(HostTranslationCall call,
                                                                     InferenceResourceCoordinator& coordinator,
                                                                     LoadRequest request);

  NativeTranslationRuntime(HostTranslationCall call, InferenceResourceCoordinator& coordinator, LoadRequest load,
                           qint64 sessionId, TranslationExecutionReport report);

  QCoro::Task<TranslationRuntimeResult> translate(TranslationRuntimeRequest request, std::function<bool()> isCancelled);
  QCoro::Task<void> cancel(QString requestId);
  // Unloads the host session once.
  QCoro::Task<void> dispose();

  qint64 sessionId() const { return sessionId_; }
  const QString& modelId() const { return load_.modelId; }
  const TranslationExecutionReport& executionReport() const { return report_; }

 private:
  HostTranslationCall call_;
  InferenceResourceCoordinator& coordinator_;
  LoadRequest load_;
  qint64 sessionId_;
  TranslationExecutionReport report_;
  bool disposed_ = false;
};

// A host runtime as a translation pipeline: it knows which requests run in it, so a cancel reaches
// the host only for those.
class TranslationRuntimePipeline : public TranslationPipeline {
 public:
  explicit TranslationRuntimePipeline(std::shared_ptr<NativeTranslationRuntime> runtime) : runtime_(std::move(runtime)) {}

  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override;
  QCoro::Task<void> cancel(QString requestId) override;
  QCoro::Task<void> dispose() override;
  std::optional<TranslationExecutionReport> executionReport() const override { return runtime_->executionReport(); }
  TranslationPipelineKind kind() const override { return TranslationPipelineKind::hostRuntime; }

 private:
  std::shared_ptr<NativeTranslationRuntime> runtime_;
  std::shared_ptr<std::set<QString>> cancelled_ = std::make_shared<std::set<QString>>();
  std::multiset<QString> active_;
  bool disposed_ = false;
};

// The plan of a GGUF model's load: all layers on Vulkan where the host finds a device, else on the
// CPU (a plan for Vulkan alone fails every load on a machine without one); batch 2048, the context
// of the model's catalog entry.
InferenceExecutionPlan translationLoadPlan(const QString& modelId, qint64 contextTokens, qint64 nowMicros);

}  // namespace app
