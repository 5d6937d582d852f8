#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/inference_worker_wire.h"
#include "app/core/inference/native_execution_report.h"
#include "app/core/inference/native_inference_error.h"
#include "app/core/inference/native_tensor.h"
#include "app/core/inference/ocr_rec_compact_tensor.h"
#include "common/clock.h"
#include "common/json.h"

namespace platform {
class MethodChannel;
}

namespace app {

class InferenceWorkerSupervisor;

// One loaded native model. It keeps the route it was loaded on: the worker (reloaded into each new
// worker generation on first use) or the host's "app.inference" channel. Hold it by shared_ptr:
// every call keeps the session alive until it ends.
class NativeInferenceSession : public std::enable_shared_from_this<NativeInferenceSession> {
 public:
  struct Fields {
    qint64 sessionId = 0;
    QStringList inputs;
    QStringList outputs;
    InferenceExecutionPlan plan{InferenceExecutionPlan::Fields{}};
    std::shared_ptr<InferenceWorkerSupervisor> supervisor;  // worker route only
    std::shared_ptr<platform::MethodChannel> channel;       // host route only
    std::optional<QString> modelPath;
    QString taskKind;
    QString modelLabel;
    InferencePriority priority = InferencePriority::interactive;
    qint64 workerGeneration = 0;
    std::optional<NativeExecutionReport> lastExecutionReport;
    const common::Clock* clock = &common::systemClock();
  };

  explicit NativeInferenceSession(Fields fields) : f_(std::move(fields)) {}

  // One float32 input (the first input name) to one named output.
  QCoro::Task<NativeTensor> run(QByteArray input, InferenceExecutionPlan plan, QString outputName,
                                std::vector<qint64> shape);
  QCoro::Task<std::map<QString, NativeTensor>> runMulti(std::vector<NativeTensorInput> inputs, QStringList outputs,
                                                        InferencePriority priority,
                                                        std::optional<QString> requestId = std::nullopt);
  // Worker route with "ocr_rec_ctc_compact_v1" only; else CompactOutputUnsupportedException.
  QCoro::Task<NativeOcrRecCompactTensor> runOcrRecCompact(QByteArray input, InferenceExecutionPlan plan,
                                                          QString inputName, QString outputName,
                                                          std::vector<qint64> shape);

  // Called on the decoder session.
  QCoro::Task<QString> small100DecodeBegin(NativeTensorInput attentionMask,
                                           std::shared_ptr<NativeInferenceSession> encoder,
                                           NativeTensorInput inputIds, InferencePriority priority, QString requestId);
  QCoro::Task<qint64> small100DecodeStep(qint64 currentToken, QString decodeStateId, InferencePriority priority,
                                         QString requestId);
  QCoro::Task<void> small100DecodeEnd(QString decodeStateId, InferencePriority priority, QString decodeRequestId);
  bool supportsSmall100DecodeStateWith(const NativeInferenceSession& other) const;

  QCoro::Task<void> unload();
  void cancel(const QString& requestId);

  qint64 sessionId() const { return f_.sessionId; }
  const QStringList& inputs() const { return f_.inputs; }
  const QStringList& outputs() const { return f_.outputs; }
  const InferenceExecutionPlan& executionPlan() const { return f_.plan; }
  const QString& taskKind() const { return f_.taskKind; }
  const QString& modelLabel() const { return f_.modelLabel; }
  InferencePriority priority() const { return f_.priority; }
  qint64 workerGeneration() const { return f_.workerGeneration; }
  bool onWorkerRoute() const { return f_.supervisor != nullptr; }
  const std::optional<NativeExecutionReport>& lastExecutionReport() const { return f_.lastExecutionReport; }

 private:
  QCoro::Task<qint64> ensureLoaded(InferencePriority priority);
  QCoro::Task<InferenceWorkerResult> workerCall(InferenceWorkerPayload payload, InferencePriority priority,
                                                QString requestId);
  void record(const InferenceWorkerResult& result, InferencePriority priority, const QString& requestId);
  bool workerSupports(const QString& capability) const;
  QString timeId(const QString& prefix) const;

  Fields f_;
};

// Throws NativeInferenceError "Inference worker <code>: <message>" for a reply with "ok" false.
void requireWorkerSuccess(const InferenceWorkerResult& result);

}  // namespace app
