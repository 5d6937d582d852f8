#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <map>

#include <QHash>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/native_inference_session.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "common/clock.h"

namespace app {

class NativeInferenceBridge;

// How the ONNX pipelines load a session: the bridge's loadModel, or a stand-in in tests.
using NativeModelLoader = std::function<QCoro::Task<std::shared_ptr<NativeInferenceSession>>(
    QString path, InferenceExecutionPlan plan, QString modelLabel, InferencePriority priority, QString taskKind)>;

NativeModelLoader nativeModelLoaderOf(NativeInferenceBridge& bridge);

// The plan of one translation model file: "translation-onnx-load-<micros>", automatic backend,
// DirectML then CPU, no GPU layers, batch 1.
InferenceExecutionPlan translationOnnxLoadPlan(const QString& modelLabel, const common::Clock& clock);

// Loads one file of a package with the plan above under "<labelPrefix><file name>", task kind
// "translation".
QCoro::Task<std::shared_ptr<NativeInferenceSession>> loadTranslationSession(const NativeModelLoader& loader,
                                                                           QString path, QString labelPrefix,
                                                                           InferencePriority priority,
                                                                           const common::Clock& clock);

// Unloads every session, ignoring failures (they would only hide the error that led here).
QCoro::Task<void> unloadSessionsQuietly(std::vector<std::shared_ptr<NativeInferenceSession>> sessions);

// The names of `required` that the session does not list, inputs and outputs together.
QStringList missingSessionNames(const NativeInferenceSession& session, const QStringList& inputs,
                                const QStringList& outputs);

// Runs one session for a request while `running` names it, so a cancel reaches the run under way;
// `throwIfCancelled` runs before a failure is rethrown: a run the worker stopped for the cancel is the cancel.
QCoro::Task<std::map<QString, NativeTensor>> runTrackedSession(
    QHash<QString, std::shared_ptr<NativeInferenceSession>>& running, std::shared_ptr<NativeInferenceSession> session,
    std::vector<NativeTensorInput> inputs, QStringList outputs, const TranslationGenerationRequest& request,
    std::function<void(const QString&)> throwIfCancelled);

}  // namespace app
