#pragma once

#include "worker/tensor_wire.h"

#include <cstdint>
#include <string>

// The worker's side of the host's CPU guard: it may open CPU sessions only while
// it can verify that it sits in the host's capped job with the expected policy.
namespace worker {

inline constexpr const char* kCpuGuardJobVariable = "QUORVEL_CPU_GUARD_JOB_NAME";
inline constexpr std::uint32_t kExpectedCpuRate = 7000;

struct CpuGuardStatus {
  bool jobMembership = false;
  bool anyJobMembership = false;
  bool capApplied = false;
  std::uint32_t capPercent = 0;
  std::uint32_t errorCode = 0;
  std::string evidence;
};

// Reads the environment and the job afresh on every call.
CpuGuardStatus CheckCpuGuardJob();
Json DescribeCpuPolicy(const CpuGuardStatus& status);
inline Json DescribeCpuPolicy() { return DescribeCpuPolicy(CheckCpuGuardJob()); }

// Threads a session opened for this request may use: the plan's cpu_threads when it
// is an integer from 1 to 8, else half the hardware threads within 1..8.
int ResolveCpuThreads(const Json& request, unsigned hardwareThreads);
int ResolveCpuThreads(const Json& request);

}  // namespace worker
