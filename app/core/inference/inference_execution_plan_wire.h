#pragma once

#include "app/core/inference/inference_execution_plan.h"
#include "common/json.h"

namespace app {

// The snake_case wire map of a plan, sent to the worker and to the host channel; key order is fixed.
common::Json encodeExecutionPlan(const InferenceExecutionPlan& plan);

}  // namespace app
