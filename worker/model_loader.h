#pragma once

#include "worker/directml_adapter.h"
#include "worker/execution_report.h"
#include "worker/worker_session.h"

#include <cstdint>
#include <functional>
#include <string>

// "load_model": opens a model with the first execution provider that works and files
// the session under a new id.
namespace worker {

// The machine the loader runs on; tests give it a fake adapter list or CPU guard.
struct LoadEnvironment {
  CpuGuardCheck checkCpuGuard = CheckCpuGuardJob;
  std::function<AdapterEnumeration()> enumerateAdapters = EnumerateSystemAdapters;
};

struct LoadOutcome {
  bool ok = false;
  std::string error;
  std::uint64_t sessionId = 0;
  Json report;  // null when the load produced none
};

LoadOutcome LoadModelSession(const Json& request, SessionTable& sessions, std::uint64_t& nextSessionId,
                             const LoadEnvironment& environment);

struct CandidateOutcome {
  bool ok = false;
  OrtSessionPtr session;
  ProviderAttempt attempt;
  DirectMlAdapterInfo adapter;
  std::string error;
};

CandidateOutcome CheckProviderAvailability(const Json& request, const std::string& path,
                                           const ProviderCandidate& candidate, OrtEnv* env,
                                           const CpuGuardStatus& guard, const LoadEnvironment& environment);
Expected<OrtSessionPtr> CreateCandidateSession(const Json& request, const std::string& path, bool useDirectMl,
                                               int adapterIndex, OrtEnv* env);
Expected<void> AppendDirectMlProvider(OrtSessionOptions* options, int adapterIndex);

}  // namespace worker
