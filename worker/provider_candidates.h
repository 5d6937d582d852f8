#pragma once

#include "worker/tensor_wire.h"

#include <string>
#include <vector>

// Which execution providers a load tries, in order, from the request's plan.
namespace worker {

struct ProviderCandidate {
  std::string backend;
  std::string providerName;
};

struct ProviderAttempt {
  std::string backend;
  std::string providerName;
  bool available = false;
  bool sessionCreated = false;
  std::string reason;
};

ProviderCandidate MakeProviderCandidate(const std::string& backend);
void AddProviderCandidate(std::vector<ProviderCandidate>& candidates, const std::string& backend);
std::vector<std::string> ReadPlanProviderCandidates(const Json& request);
std::vector<ProviderCandidate> ResolveProviderCandidates(const Json& request);
Json ProviderAttemptToJson(const ProviderAttempt& attempt);

}  // namespace worker
