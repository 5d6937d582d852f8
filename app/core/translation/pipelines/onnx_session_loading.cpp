#include "app/core/translation/pipelines/onnx_session_loading.h"

#include <QFileInfo>

#include "app/core/inference/native_inference_bridge.h"
#include "common/log.h"

namespace app {

NativeModelLoader nativeModelLoaderOf(NativeInferenceBridge& bridge) {
  return [&bridge](QString path, InferenceExecutionPlan plan, QString label, InferencePriority priority,
                   QString taskKind) {
    return bridge.loadModel(std::move(path), std::move(plan), std::move(label), priority, std::move(taskKind));
  };
}

InferenceExecutionPlan translationOnnxLoadPlan(const QString& modelLabel, const common::Clock& clock) {
  InferenceExecutionPlan::Fields fields;
  fields.requestId = QStringLiteral("translation-onnx-load-") + QString::number(clock.wallMicros());
  fields.taskKind = QStringLiteral("translation");
  fields.modelId = modelLabel;
  fields.backend = InferencePlanBackend::autoSelect;
  fields.providerCandidates = {QStringLiteral("directml"), QStringLiteral("cpu")};
  fields.gpuLayers = 0;
  fields.batchSize = 1;
  fields.contextTokens = 0;
  return InferenceExecutionPlan(std::move(fields));
}

QCoro::Task<std::shared_ptr<NativeInferenceSession>> loadTranslationSession(const NativeModelLoader& loader,
                                                                           QString path, QString labelPrefix,
                                                                           InferencePriority priority,
                                                                           const common::Clock& clock) {
  const QString label = labelPrefix + QFileInfo(path).fileName();
  co_return co_await loader(path, translationOnnxLoadPlan(label, clock), label, priority,
                            QStringLiteral("translation"));
}

QCoro::Task<void> unloadSessionsQuietly(std::vector<std::shared_ptr<NativeInferenceSession>> sessions) {
  for (const auto& session : sessions) {
    if (!session) continue;
    try {
      co_await session->unload();
    } catch (const std::exception& error) {
      common::debugLog("translation", QStringLiteral("unloading %1 failed: %2")
                                          .arg(session->modelLabel(), QString::fromUtf8(error.what())));
    }
  }
}

QStringList missingSessionNames(const NativeInferenceSession& session, const QStringList& inputs,
                                const QStringList& outputs) {
  QStringList missing;
  for (const auto& name : inputs)
    if (!session.inputs().contains(name)) missing << name;
  for (const auto& name : outputs)
    if (!session.outputs().contains(name)) missing << name;
  return missing;
}

QCoro::Task<std::map<QString, NativeTensor>> runTrackedSession(
    QHash<QString, std::shared_ptr<NativeInferenceSession>>& running, std::shared_ptr<NativeInferenceSession> session,
    std::vector<NativeTensorInput> inputs, QStringList outputs, const TranslationGenerationRequest& request,
    std::function<void(const QString&)> throwIfCancelled) {
  running.insert(request.requestId, session);
  std::exception_ptr failure;
  std::map<QString, NativeTensor> result;
  try {
    result = co_await session->runMulti(std::move(inputs), std::move(outputs), request.priority, request.requestId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (running.value(request.requestId) == session) running.remove(request.requestId);
  throwIfCancelled(request.requestId);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

}  // namespace app
