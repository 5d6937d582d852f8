#pragma once

#include <optional>

#include <QString>

#include "app/core/inference/inference_execution_plan.h"
#include "common/json.h"

namespace app {

class InferenceWorkerSupervisor;

// Fills "request_id", "task_kind", "model_id" and "generation" where the report lacks them (noting
// which in "execution_report_compatibility") and adds "requested_priority". Absent stays absent.
std::optional<common::Json> normalizeExecutionReport(std::optional<common::Json> report, InferencePriority priority,
                                                     const QString& modelLabel, const QString& requestId,
                                                     const QString& taskKind);

// Adds the worker's generation, executable path and sorted capabilities.
common::Json withWorkerFields(common::Json report, const InferenceWorkerSupervisor& supervisor);

}  // namespace app
