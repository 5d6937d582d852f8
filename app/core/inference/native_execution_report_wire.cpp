#include "app/core/inference/native_execution_report_wire.h"

#include <algorithm>

#include "app/core/inference/inference_worker_supervisor.h"
#include "app/core/inference/inference_worker_wire.h"
#include "common/json_fields.h"

namespace app {

std::optional<common::Json> normalizeExecutionReport(std::optional<common::Json> report, InferencePriority priority,
                                                     const QString& modelLabel, const QString& requestId,
                                                     const QString& taskKind) {
  if (!report) return std::nullopt;
  common::Json copy = std::move(*report);
  if (!copy.is_object()) copy = common::Json::object();
  const std::pair<const char*, common::Json> fills[] = {
      {"request_id", requestId.toStdString()},
      {"task_kind", taskKind.toStdString()},
      {"model_id", modelLabel.toStdString()},
      {"generation", std::int64_t{0}},
  };
  common::Json filled = common::Json::array();
  for (const auto& [key, value] : fills) {
    const auto found = copy.find(key);
    const bool missing = found == copy.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty());
    if (!missing) continue;
    copy[key] = value;
    filled.push_back(key);
  }
  if (!filled.empty())
    copy["execution_report_compatibility"] = {{"source", "native_inference_bridge"}, {"filled_fields", filled}};
  copy["requested_priority"] = priorityName(priority).toStdString();
  return copy;
}

std::optional<NativeExecutionReport> hostExecutionReport(const common::Json& reply, InferencePriority priority,
                                                         const QString& modelLabel, const QString& requestId,
                                                         const QString& taskKind) {
  const common::Json* report = common::memberOf(reply, "executionReport");
  std::optional<common::Json> normalized = normalizeExecutionReport(
      report && report->is_object() ? std::optional<common::Json>(*report) : std::nullopt, priority, modelLabel,
      requestId, taskKind);
  if (!normalized) return std::nullopt;
  return NativeExecutionReport{std::move(*normalized)};
}

std::optional<NativeExecutionReport> workerExecutionReport(const InferenceWorkerResult& result, InferencePriority priority,
                                                           const QString& modelLabel, const QString& requestId,
                                                           const QString& taskKind,
                                                           const InferenceWorkerSupervisor* supervisor) {
  std::optional<common::Json> normalized =
      normalizeExecutionReport(result.executionReport(), priority, modelLabel, requestId, taskKind);
  if (!normalized) return std::nullopt;
  return NativeExecutionReport{supervisor ? withWorkerFields(std::move(*normalized), *supervisor) : std::move(*normalized)};
}

common::Json withWorkerFields(common::Json report, const InferenceWorkerSupervisor& supervisor) {
  QStringList capabilities = supervisor.capabilities();
  std::sort(capabilities.begin(), capabilities.end());
  common::Json listed = common::Json::array();
  for (const auto& capability : capabilities) listed.push_back(capability.toStdString());
  report["worker_generation"] = std::int64_t{supervisor.generation()};
  report["worker_executable_path"] = supervisor.executablePath().toStdString();
  report["worker_capabilities"] = std::move(listed);
  return report;
}

}  // namespace app
