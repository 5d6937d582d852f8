#include "worker/provider_candidates.h"

#include "worker/execution_report.h"

namespace worker {

ProviderCandidate MakeProviderCandidate(const std::string& backend) {
  if (backend == "windows_ml") return {backend, "WindowsMLExecutionProvider"};
  if (backend == "directml") return {backend, "DmlExecutionProvider"};
  if (backend == "openvino") return {backend, "OpenVINOExecutionProvider"};
  if (backend == "cuda") return {backend, "CUDAExecutionProvider"};
  if (backend == "vulkan") return {backend, "VulkanExecutionProvider"};
  return {backend, "CPUExecutionProvider"};
}

void AddProviderCandidate(std::vector<ProviderCandidate>& candidates, const std::string& backend) {
  if (backend.empty()) return;
  for (const auto& candidate : candidates) {
    if (candidate.backend == backend) return;
  }
  candidates.push_back(MakeProviderCandidate(backend));
}

std::vector<std::string> ReadPlanProviderCandidates(const Json& request) {
  std::vector<std::string> names;
  const Json& plan = FindExecutionPlan(request);
  const auto it = plan.find("provider_candidates");
  if (it == plan.end() || !it->is_array()) return names;
  for (const Json& element : *it) {
    if (element.is_string()) names.push_back(element.get<std::string>());
  }
  return names;
}

std::vector<ProviderCandidate> ResolveProviderCandidates(const Json& request) {
  std::string backend = "cpu";
  ReadStringField(FindExecutionPlan(request), "backend", backend);
  std::vector<ProviderCandidate> candidates;
  if (backend == "vulkan" || backend == "cpu") {
    AddProviderCandidate(candidates, backend);
    return candidates;
  }
  if (backend == "directml") {
    AddProviderCandidate(candidates, "directml");
    AddProviderCandidate(candidates, "cpu");
    return candidates;
  }
  const auto listed = ReadPlanProviderCandidates(request);
  if (!listed.empty()) {
    for (const auto& name : listed) AddProviderCandidate(candidates, name);
  } else if (backend == "auto") {
    AddProviderCandidate(candidates, "directml");
  } else if (!backend.empty()) {
    AddProviderCandidate(candidates, backend);
  }
  AddProviderCandidate(candidates, "cpu");
  return candidates;
}

Json ProviderAttemptToJson(const ProviderAttempt& attempt) {
  return Json{{"available", attempt.available},
              {"provider", attempt.backend},
              {"provider_name", attempt.providerName},
              {"reason", attempt.reason},
              {"session_created", attempt.sessionCreated}};
}

}  // namespace worker
