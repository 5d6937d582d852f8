#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/text/translation_trigger.h"
#include "common/json.h"

namespace app {

// Deadline, trigger and flags of one request.
struct TranslationExecutionPolicy {
  std::optional<qint64> deadlineAtMs;  // milliseconds since the epoch
  TranslationTrigger trigger = TranslationTrigger::initial;
  bool allowExperimentalModel = false;
};

struct TranslationGenerationRequest {
  QString requestId;  // key of cancellation
  QString text;
  QString sourceLanguage;
  QString targetLanguage;
  int maxNewTokens = 0;
  InferencePriority priority = InferencePriority::interactive;
  std::optional<QString> sourcePromptCode;
  std::optional<QString> targetPromptCode;
  std::optional<QString> sourcePromptName;
  std::optional<QString> targetPromptName;
  std::optional<TranslationDecodingConfig> decodingConfig;  // none: the engine's own
  std::optional<QString> promptVariant;
  QString translationContext;
  TranslationExecutionPolicy policy;
};

struct TranslationGenerationResult {
  QString text;
  qint64 nativeRunMs = 0;
  int generatedTokens = 0;
  bool reachedTokenLimit = false;
  std::optional<QString> stopReason;
  bool repetitionDetected = false;
  std::optional<common::Json> executionReport;
};

// The report of an engine's last native step (its load until a run): the runtime's own map of
// snake_case keys, passed on to replies and the ledger as the runtime wrote it.
struct TranslationExecutionReport {
  common::Json fields;
};

// Which kind of engine a pipeline is; prewarm replies carry the report of the host runtime only.
enum class TranslationPipelineKind { hostRuntime, small100Onnx, marian, other };

// One loaded translation engine holding one model.
class TranslationPipeline {
 public:
  virtual ~TranslationPipeline() = default;

  // Throws on failure.
  virtual QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) = 0;
  // Asks the engine to stop that request if it runs in it.
  virtual QCoro::Task<void> cancel(QString requestId) = 0;
  // Unloads the native models; a second call does nothing.
  virtual QCoro::Task<void> dispose() = 0;
  virtual std::optional<TranslationExecutionReport> executionReport() const = 0;
  virtual TranslationPipelineKind kind() const { return TranslationPipelineKind::other; }
};

struct TranslationPipelineOrigin {
  QString modelId;
  QString effectiveModelVersion;
  bool fallbackUsed = false;
};

// "translation/opus-mt-zh-en" and "translation/opus-mt-en-zh".
bool isFallbackTranslationModel(const QString& modelId);

struct ResolvedTranslationPipeline {
  std::shared_ptr<TranslationPipeline> pipeline;
  TranslationPipelineOrigin origin;
  // "pipelineCacheHit", "pipelineResolveMs", "registryVerifyMode" ("fast").
  common::Json timing;
};

}  // namespace app
