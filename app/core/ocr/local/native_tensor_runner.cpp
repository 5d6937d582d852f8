#include "app/core/ocr/local/native_tensor_runner.h"

#include "app/core/ocr/local/ocr_diagnostic_messages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/core/inference/native_inference_bridge.h"
#include "app/core/inference/native_inference_session.h"

namespace app {

namespace {

QString nowMicros() { return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000); }

QByteArray floatBytesOf(const std::vector<float>& values) {
  // The float buffer goes out as its own little-endian bytes.
  return QByteArray(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size() * sizeof(float)));
}

}  // namespace

InferencePlanBackend defaultOcrBackend() { return OcrBackendPolicy::requestedBackend(std::optional<QString>()); }

NativeTensorRunner::NativeTensorRunner(NativeInferenceBridge& bridge, QString modelFolder,
                                       std::optional<OcrBackendDecision> decision, std::optional<qint64> cpuThreads)
    : bridge_(bridge),
      modelFolder_(std::move(modelFolder)),
      decision_(std::move(decision)),
      backend_(decision_ ? decision_->selectedBackend : defaultOcrBackend()),
      cpuThreads_(cpuThreads) {}

QCoro::Task<NativeTensorRunner::SessionPtr> NativeTensorRunner::loadSession(QString modelFile) {
  for (const auto& [file, session] : sessions_)
    if (file == modelFile) co_return session;
  InferenceExecutionPlan plan(InferenceExecutionPlan::Fields{
      .requestId = "ocr-load-" + nowMicros(),
      .taskKind = QStringLiteral("ocr"),
      .modelId = modelFile,
      .backend = backend_,
      .cpuThreads = cpuThreads_ ? cpuThreads_
                                : InferenceExecutionPlan::localCpu(modelFile, QString(), QStringLiteral("ocr")).cpuThreads(),
  });
  auto session = co_await bridge_.loadModel(QDir(modelFolder_).filePath(modelFile), plan, modelFile,
                                            InferencePriority::interactive, QStringLiteral("ocr"));
  // Another load of the same file may have finished while this one waited.
  for (const auto& [file, existing] : sessions_)
    if (file == modelFile) co_return existing;
  sessions_.emplace_back(modelFile, session);
  co_return session;
}

QCoro::Task<void> NativeTensorRunner::load(OcrModelContract contract) {
  const auto session = co_await loadSession(contract.modelFile);
  if (!session->inputs().contains(contract.inputName))
    throw OcrModelContractFailure(contract.modelFile + " missing input " + contract.inputName +
                                  "; actual=" + bracketList(session->inputs()));
  const QStringList matches = contract.resolveOutputName(session->outputs());
  if (matches.size() > 1)
    throw OcrModelContractFailure(contract.modelFile + " matches multiple contract outputs " + bracketList(matches) +
                                  "; actual=" + bracketList(session->outputs()));
  if (matches.isEmpty())
    throw OcrModelContractFailure(contract.modelFile + " missing output " +
                                  bracketList(contract.acceptedOutputNames()) +
                                  " actual=" + bracketList(session->outputs()));
}

QString NativeTensorRunner::singleOutput(const SessionPtr& session, const QString& modelFile) const {
  if (session->outputs().size() != 1)
    throw OcrModelContractFailure(modelFile + " has " + QString::number(session->outputs().size()) + " outputs (" +
                                  bracketList(session->outputs()) + "); an explicit outputName is required");
  return session->outputs().front();
}

QString NativeTensorRunner::nextRunStamp() {
  // Runs overlap (the next starts while one goes on), often within one millisecond: the count keeps
  // their ids apart, as the worker's supervisor refuses a duplicate.
  return nowMicros() + "-" + QString::number(++runCount_);
}

void NativeTensorRunner::track(const OcrRequestContext* context, const SessionPtr& session, const QString& nativeId) {
  const auto ocrId = currentOcrRequestId(context);
  if (!ocrId || ocrId->isEmpty()) return;
  activeRuns_[*ocrId][session].insert(nativeId);
}

void NativeTensorRunner::untrack(const OcrRequestContext* context, const SessionPtr& session,
                                 const QString& nativeId) {
  const auto ocrId = currentOcrRequestId(context);
  if (!ocrId) return;
  const auto request = activeRuns_.find(*ocrId);
  if (request == activeRuns_.end()) return;
  const auto runs = request->second.find(session);
  if (runs != request->second.end()) {
    runs->second.erase(nativeId);
    if (runs->second.empty()) request->second.erase(runs);
  }
  if (request->second.empty()) activeRuns_.erase(request);
}

std::size_t NativeTensorRunner::activeRunCount() const {
  std::size_t count = 0;
  for (const auto& [id, sessions] : activeRuns_)
    for (const auto& [session, ids] : sessions) count += ids.size();
  return count;
}

std::vector<OcrExecutionReport> NativeTensorRunner::diagnosticExecutionReports(const QString& ocrRequestId) const {
  const auto found = reports_.find(ocrRequestId);
  return found == reports_.end() ? std::vector<OcrExecutionReport>{} : found->second;
}

void NativeTensorRunner::keepReport(const OcrRequestContext* context, const SessionPtr& session,
                                    const QString& modelFile) {
  if (!session->lastExecutionReport()) return;
  common::Json report = session->lastExecutionReport()->fields;
  if (decision_) {
    const common::Json fields = ocrPolicyReportFields(*decision_);
    for (const auto& [key, value] : fields.items()) report[key] = value;
  }
  report["model_file"] = modelFile.toStdString();
  reports_[currentOcrRequestId(context).value_or(QString())].push_back(OcrExecutionReport{std::move(report)});
}

QCoro::Task<OcrTensor> NativeTensorRunner::runWithDiagnostics(QString modelFile, const std::vector<float>& input,
                                                              std::vector<qint64> shape, bool diagnostic,
                                                              const OcrRequestContext* context) {
  const auto session = co_await loadSession(modelFile);
  const QString output = singleOutput(session, modelFile);
  const QString nativeId = "run-" + QString::number(session->sessionId()) + "-" + nextRunStamp();
  const auto plan = session->executionPlan().withRequestId(nativeId).withDiagnostic(diagnostic);
  track(context, session, nativeId);
  NativeTensor result;
  try {
    result = co_await session->run(floatBytesOf(input), plan, output, std::move(shape));
  } catch (...) {
    untrack(context, session, nativeId);
    throw;
  }
  untrack(context, session, nativeId);
  if (diagnostic) keepReport(context, session, modelFile);
  co_return OcrTensor{result.shape, result.asFloat32List()};
}

QCoro::Task<OcrRecCompactTensor> NativeTensorRunner::runRecCompactWithDiagnostics(const std::vector<float>& input,
                                                                                  std::vector<qint64> shape,
                                                                                  bool diagnostic,
                                                                                  const OcrRequestContext* context) {
  const QString modelFile = OcrModelContract::recognizer().modelFile;
  const auto session = co_await loadSession(modelFile);
  const QString output = singleOutput(session, modelFile);
  const QString nativeId = "compact-run-" + QString::number(session->sessionId()) + "-" + nextRunStamp();
  const auto plan = session->executionPlan().withRequestId(nativeId).withDiagnostic(diagnostic);
  track(context, session, nativeId);
  NativeOcrRecCompactTensor result;
  try {
    result = co_await session->runOcrRecCompact(floatBytesOf(input), plan, session->inputs().value(0), output,
                                                std::move(shape));
  } catch (...) {
    untrack(context, session, nativeId);
    throw;
  }
  untrack(context, session, nativeId);
  if (diagnostic) keepReport(context, session, modelFile);
  co_return OcrRecCompactTensor{{result.sourceShape.begin(), result.sourceShape.end()},
                                result.batch,
                                result.steps,
                                result.classes,
                                std::move(result.indices),
                                std::move(result.probabilities),
                                result.legacyEquivalentOutputBytes,
                                result.compactOutputBytes};
}

QCoro::Task<void> NativeTensorRunner::cancelRequest(QString ocrRequestId) {
  const auto request = activeRuns_.find(ocrRequestId);
  if (request == activeRuns_.end()) co_return;
  // Cancelling only writes a line to the worker; nothing to wait for beyond that.
  const auto sessions = request->second;
  for (const auto& [session, ids] : sessions)
    for (const auto& id : ids) session->cancel(id);
}

QCoro::Task<void> NativeTensorRunner::dispose() {
  for (auto& [file, session] : sessions_) co_await session->unload();
  sessions_.clear();
}

}  // namespace app
