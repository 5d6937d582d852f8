#pragma once

#include "worker/cpu_guard.h"
#include "worker/directml_adapter.h"
#include "worker/provider_candidates.h"
#include "worker/tensor_wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The execution report every result line carries: what served the request, why,
// under which CPU policy, and (for diagnostic plans) how long each stage took.
namespace worker {

// Where the report and the loader learn the CPU guard's state; tests replace it.
using CpuGuardCheck = std::function<CpuGuardStatus()>;

using MonotonicTime = std::chrono::steady_clock::time_point;
inline MonotonicTime MonotonicNow() { return std::chrono::steady_clock::now(); }
double ElapsedMsSince(MonotonicTime start);

struct RunTimings {
  std::optional<double> base64DecodeMs;
  std::optional<double> ortTensorCreateMs;
  std::optional<double> ortRunMs;
  std::optional<double> outputReadbackMs;
  std::optional<std::uint64_t> tensorInputBytes;
  std::optional<std::uint64_t> tensorOutputBytes;
};

// Adds to a field that may not be present yet.
template <class T>
void AddTiming(std::optional<T>& field, T amount) {
  field = field.value_or(T{}) + amount;
}

// The request's execution_plan when it is an object, else an empty object.
const Json& FindExecutionPlan(const Json& request);
bool IsDiagnosticRequest(const Json& request);

struct ReportValues {
  int cpuThreads = 1;
  std::string actualBackend;
  std::string provider;
  std::string fallbackReason;
  const DirectMlAdapterInfo* adapter = nullptr;
  std::vector<ProviderAttempt> attempts;
  bool actualRunVerified = false;
};

Json BuildExecutionReport(const Json& request, const ReportValues& values, const CpuGuardStatus& guard);
Json BuildDefaultReport(const Json& request, int cpuThreads, const CpuGuardStatus& guard);
Json BuildMissingSessionReport(const Json& request, const CpuGuardStatus& guard);
Json RestampSessionReport(const Json& stored, const Json& request, bool verified);
void AddRunTimings(Json& report, const RunTimings& timings);

}  // namespace worker
