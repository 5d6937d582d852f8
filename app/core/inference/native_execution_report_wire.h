#pragma once

#include <optional>

#include <QString>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/native_execution_report.h"
#include "common/json.h"

namespace app {

struct InferenceWorkerResult;
class InferenceWorkerSupervisor;

// Fills "request_id", "task_kind", "model_id" and "generation" where the report lacks them (noting
// which in "execution_report_compatibility") and adds "requested_priority". Absent stays absent.
std::optional<common::Json> normalizeExecutionReport(std::optional<common::Json> report, InferencePriority priority,
                                                     const QString& modelLabel, const QString& requestId,
                                                     const QString& taskKind);

// The report a host reply carries under "executionReport", normalized; one that is missing or no
// map is filled in from nothing.
std::optional<NativeExecutionReport> hostExecutionReport(const common::Json& reply, InferencePriority priority,
                                                         const QString& modelLabel, const QString& requestId,
                                                         const QString& taskKind);

// The report of a worker's result, normalized, with the worker's entries when `supervisor` is given.
std::optional<NativeExecutionReport> workerExecutionReport(const InferenceWorkerResult& result, InferencePriority priority,
                                                           const QString& modelLabel, const QString& requestId,
                                                           const QString& taskKind,
                                                           const InferenceWorkerSupervisor* supervisor);

// Adds the worker's generation, executable path and sorted capabilities.
common::Json withWorkerFields(common::Json report, const InferenceWorkerSupervisor& supervisor);

}  // namespace app
