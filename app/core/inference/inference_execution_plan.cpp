#include "app/core/inference/inference_execution_plan.h"

#include <algorithm>
#include <array>

#include <QThread>

namespace app {

QString wireName(InferencePlanBackend backend) {
  static const std::array<const char*, 7> names = {"auto",     "cpu",    "directml", "windows_ml",
                                                   "openvino", "vulkan", "cuda"};
  return QString::fromLatin1(names.at(static_cast<std::size_t>(backend)));
}

QString priorityName(InferencePriority priority) {
  static const std::array<const char*, 3> names = {"interactive", "foreground", "background"};
  return QString::fromLatin1(names.at(static_cast<std::size_t>(priority)));
}

qint64 defaultCpuThreadCount(int logicalProcessors) { return std::clamp<qint64>(logicalProcessors / 2, 1, 8); }

qint64 defaultCpuThreadCount() { return defaultCpuThreadCount(QThread::idealThreadCount()); }

InferenceExecutionPlan InferenceExecutionPlan::localCpu(const QString& modelId, const QString& requestId,
                                                        const QString& taskKind) {
  Fields fields;
  fields.requestId = requestId;
  fields.taskKind = taskKind;
  fields.modelId = modelId;
  fields.cpuThreads = defaultCpuThreadCount();
  return InferenceExecutionPlan(std::move(fields));
}

InferenceExecutionPlan InferenceExecutionPlan::withRequestId(const QString& requestId) const {
  Fields fields = fields_;
  fields.requestId = requestId;
  return InferenceExecutionPlan(std::move(fields));
}

InferenceExecutionPlan InferenceExecutionPlan::withDiagnostic(bool diagnostic) const {
  Fields fields = fields_;
  fields.diagnostic = diagnostic;
  return InferenceExecutionPlan(std::move(fields));
}

}  // namespace app
