#pragma once

#include <cstdint>

namespace host {

// The host's verdict on its CPU guard job: a 70 % hard CPU cap shared by the host and every
// child it starts. Taken once per process; never retried.
struct CpuGuardState {
  bool hardCap = false;
  bool capApplied = false;
  bool jobMembership = false;
  bool capVerified = false;
  bool anyJobMembership = false;
  std::uint32_t capPercent = 0;
  // errno of the step that failed, 0 on success.
  std::uint32_t errorCode = 0;
};

inline constexpr char kCpuGuardJobNameVariable[] = "QUORVEL_CPU_GUARD_JOB_NAME";
inline constexpr std::uint32_t kCpuGuardRate = 7000;  // hundredths of a percent

// The first call removes the jobs that ended hosts left behind and puts the process into the
// job "Orlisk.CpuGuard.<pid>", capped at 70 % of the processors it may use; every call returns
// a copy of the cached verdict. Without a writable cgroup cpu controller (an ordinary user
// without a delegated one) the cap is not applied and errorCode says why. Thread-safe.
CpuGuardState ensureCpuGuardJob();
CpuGuardState getCpuGuardState();
// Whether local inference may run: the cap is applied, the process is in the job and the cap
// was read back.
bool isCpuGuardInForce();

}  // namespace host
