#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/ocr/local/ocr_backend_policy.h"
#include "app/core/ocr/local/ocr_diagnostics.h"
#include "app/core/ocr/local/ocr_model_contract.h"
#include "app/core/ocr/local/ocr_request_context.h"
#include "common/json.h"

namespace app {

class NativeInferenceBridge;
class NativeInferenceSession;

struct OcrTensor {
  std::vector<qint64> shape;
  std::vector<float> data;
};

struct OcrRecCompactTensor {
  std::vector<qint64> shape;  // batch, steps, classes
  qint64 batch = 0;
  qint64 steps = 0;
  qint64 classes = 0;
  std::vector<quint32> indices;
  std::vector<double> probabilities;
  qint64 legacyEquivalentOutputBytes = 0;
  qint64 compactOutputBytes = 0;
};

// The ONNX sessions of one installed OCR model version, loaded through the bridge with the
// decided backend and checked against their contracts. Tracks the native runs of each OCR
// request so a cancellation reaches them; keeps execution reports for diagnostic requests.
class NativeTensorRunner {
 public:
  // `cpuThreads` none: the execution plan's default (half the processors this process may use).
  NativeTensorRunner(NativeInferenceBridge& bridge, QString modelFolder, std::optional<OcrBackendDecision> decision,
                     std::optional<qint64> cpuThreads = std::nullopt);
  NativeTensorRunner(const NativeTensorRunner&) = delete;
  NativeTensorRunner& operator=(const NativeTensorRunner&) = delete;

  QCoro::Task<void> load(OcrModelContract contract);
  QCoro::Task<OcrTensor> runWithDiagnostics(QString modelFile, const std::vector<float>& input,
                                            std::vector<qint64> shape, bool diagnostic,
                                            const OcrRequestContext* context);
  QCoro::Task<OcrRecCompactTensor> runRecCompactWithDiagnostics(const std::vector<float>& input,
                                                                std::vector<qint64> shape, bool diagnostic,
                                                                const OcrRequestContext* context);
  QCoro::Task<void> cancelRequest(QString ocrRequestId);
  QCoro::Task<void> dispose();

  // Reports are kept per OCR request id, so concurrent diagnostic requests on one runner never
  // see each other's runs.
  std::vector<OcrExecutionReport> diagnosticExecutionReports(const QString& ocrRequestId) const;
  void clearDiagnosticExecutionReports(const QString& ocrRequestId) { reports_.erase(ocrRequestId); }

  InferencePlanBackend backend() const { return backend_; }
  const QString& modelFolder() const { return modelFolder_; }
  // OCR request id -> native runs in progress, for tests of the tracking.
  std::size_t activeRunCount() const;

 private:
  using SessionPtr = std::shared_ptr<NativeInferenceSession>;
  QCoro::Task<SessionPtr> loadSession(QString modelFile);
  QString singleOutput(const SessionPtr& session, const QString& modelFile) const;
  // Unique among this runner's runs.
  QString nextRunStamp();
  void track(const OcrRequestContext* context, const SessionPtr& session, const QString& nativeId);
  void untrack(const OcrRequestContext* context, const SessionPtr& session, const QString& nativeId);
  void keepReport(const OcrRequestContext* context, const SessionPtr& session, const QString& modelFile);

  NativeInferenceBridge& bridge_;
  QString modelFolder_;
  std::optional<OcrBackendDecision> decision_;
  InferencePlanBackend backend_;
  std::optional<qint64> cpuThreads_;
  std::vector<std::pair<QString, SessionPtr>> sessions_;  // load order
  std::map<QString, std::map<SessionPtr, std::set<QString>>> activeRuns_;
  std::map<QString, std::vector<OcrExecutionReport>> reports_;
  quint64 runCount_ = 0;
};

// A runner and the action that disposes it.
struct OcrRunnerHandle {
  std::shared_ptr<NativeTensorRunner> runner;
  std::function<QCoro::Task<void>()> dispose;
};

// The backend a runner without a decision uses: QUORVEL_OCR_BACKEND, else auto.
InferencePlanBackend defaultOcrBackend();

}  // namespace app
