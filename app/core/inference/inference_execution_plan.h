#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace app {

enum class InferencePlanBackend { autoSelect, cpu, directml, windowsMl, openvino, vulkan, cuda };

QString wireName(InferencePlanBackend backend);

// Declared order is the resource coordinator's queue rank: interactive is served first.
enum class InferencePriority { interactive, foreground, background };

QString priorityName(InferencePriority priority);

// Half the logical processors, clamped to 1..8.
qint64 defaultCpuThreadCount(int logicalProcessors);
qint64 defaultCpuThreadCount();

// How one native inference task runs. Immutable: copies come from the with* operations.
class InferenceExecutionPlan {
 public:
  struct Fields {
    QString requestId;
    QString taskKind;
    QString modelId;
    InferencePlanBackend backend = InferencePlanBackend::cpu;
    QStringList providerCandidates;
    qint64 gpuLayers = 0;
    qint64 batchSize = 1;
    qint64 contextTokens = 0;
    std::optional<qint64> cpuThreads;
    bool diagnostic = false;
  };

  explicit InferenceExecutionPlan(Fields fields) : fields_(std::move(fields)) {}

  static InferenceExecutionPlan localCpu(const QString& modelId, const QString& requestId, const QString& taskKind);

  InferenceExecutionPlan withRequestId(const QString& requestId) const;
  InferenceExecutionPlan withDiagnostic(bool diagnostic) const;

  const QString& requestId() const { return fields_.requestId; }
  const QString& taskKind() const { return fields_.taskKind; }
  const QString& modelId() const { return fields_.modelId; }
  InferencePlanBackend backend() const { return fields_.backend; }
  const QStringList& providerCandidates() const { return fields_.providerCandidates; }
  // The worker generation travels on the request line, never in a plan.
  qint64 generation() const { return 0; }
  qint64 gpuLayers() const { return fields_.gpuLayers; }
  qint64 batchSize() const { return fields_.batchSize; }
  qint64 contextTokens() const { return fields_.contextTokens; }
  std::optional<qint64> cpuThreads() const { return fields_.cpuThreads; }
  bool diagnostic() const { return fields_.diagnostic; }

 private:
  Fields fields_;
};

}  // namespace app
