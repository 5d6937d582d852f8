#include "host/cpu_guard.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/system/cpu_cap_job.h"

namespace host {
namespace {

using platform::system::CpuCapJob;
using platform::system::CpuRatePolicy;

constexpr std::uint32_t kCapFlags =
    platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap;
constexpr std::uint32_t kCapPercent = 70;
constexpr char kJobPrefix[] = "Orlisk.CpuGuard.";

struct Guard {
  std::mutex mutex;
  bool attempted = false;
  CpuGuardState state;
  // Kept for the life of the process: the cap must outlive every child.
  std::optional<CpuCapJob> job;
};

Guard& guard() {
  static Guard instance;
  return instance;
}

// Steps after the job exists; a non-zero result is the errno of the failing step.
int applyCap(CpuCapJob& job) {
  if (auto result = job.setCpuRate({kCapFlags, kCpuGuardRate}); !result.ok()) {
    return result.error;
  }
  CpuRatePolicy readBack;
  if (auto result = job.queryCpuRate(readBack); !result.ok()) {
    return result.error;
  }
  if ((readBack.controlFlags & kCapFlags) != kCapFlags || readBack.cpuRate != kCpuGuardRate) {
    return EBADMSG;
  }
  // Published before joining, so the name reaches children even when a later step fails.
  ::setenv(kCpuGuardJobNameVariable, job.name().c_str(), 1);
  if (auto result = job.assignProcess(::getpid()); !result.ok()) {
    return result.error;
  }
  bool member = false;
  if (auto result = job.containsProcess(::getpid(), member); !result.ok()) {
    return result.error;
  }
  return member ? 0 : ESRCH;
}

void runGuard(Guard& g) {
  CpuGuardState& state = g.state;
  state.hardCap = true;
  state.capPercent = kCapPercent;
  bool anyJob = false;
  if (auto result = platform::system::isProcessInAnyCpuJob(::getpid(), anyJob); !result.ok()) {
    state.errorCode = static_cast<std::uint32_t>(result.error);
    return;
  }
  state.anyJobMembership = anyJob;

  // Earlier hosts leave their cgroups behind when they end; the next start clears them.
  CpuCapJob::removeAbandoned(kJobPrefix);
  std::optional<CpuCapJob> job;
  const std::string leaf = std::string(kJobPrefix) + std::to_string(::getpid());
  if (auto result = CpuCapJob::create(leaf, job); !result.ok() || !job) {
    // EEXIST: a job of that name belongs to someone else; it is not joined.
    state.errorCode = static_cast<std::uint32_t>(result.ok() ? ENOENT : result.error);
    return;
  }
  if (const int error = applyCap(*job); error != 0) {
    // A cgroup does not vanish with its handle: remove the one we made (fails harmlessly
    // with EBUSY when the process did get in).
    const int closeError = job->destroy().error;
    state.errorCode = static_cast<std::uint32_t>(error != 0 ? error : closeError);
    return;
  }
  g.job = std::move(job);
  state.capApplied = true;
  state.jobMembership = true;
  state.capVerified = true;
  state.errorCode = 0;
}

}  // namespace

CpuGuardState ensureCpuGuardJob() {
  Guard& g = guard();
  std::lock_guard lock(g.mutex);
  if (!g.attempted) {
    g.attempted = true;
    runGuard(g);
  }
  return g.state;
}

CpuGuardState getCpuGuardState() { return ensureCpuGuardJob(); }

bool isCpuGuardInForce() {
  const CpuGuardState state = ensureCpuGuardJob();
  return state.capApplied && state.jobMembership && state.capVerified;
}

}  // namespace host
