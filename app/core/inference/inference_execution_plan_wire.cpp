#include "app/core/inference/inference_execution_plan_wire.h"

namespace app {

common::Json encodeExecutionPlan(const InferenceExecutionPlan& plan) {
  common::Json map = common::Json::object();
  map["request_id"] = plan.requestId().toStdString();
  map["task_kind"] = plan.taskKind().toStdString();
  map["model_id"] = plan.modelId().toStdString();
  map["backend"] = wireName(plan.backend()).toStdString();
  if (!plan.providerCandidates().isEmpty()) {
    common::Json candidates = common::Json::array();
    for (const auto& candidate : plan.providerCandidates()) candidates.push_back(candidate.toStdString());
    map["provider_candidates"] = std::move(candidates);
  }
  map["generation"] = std::int64_t{0};
  map["gpu_layers"] = std::int64_t{plan.gpuLayers()};
  map["batch_size"] = std::int64_t{plan.batchSize()};
  map["context_tokens"] = std::int64_t{plan.contextTokens()};
  if (plan.cpuThreads()) map["cpu_threads"] = std::int64_t{*plan.cpuThreads()};
  if (plan.diagnostic()) map["diagnostic"] = true;
  return map;
}

}  // namespace app
