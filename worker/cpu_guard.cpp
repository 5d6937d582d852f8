#include "worker/cpu_guard.h"

#include "platform/system/cpu_cap_job.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace worker {

namespace {

namespace sys = platform::system;

std::string withCode(const char* prefix, std::uint32_t code) { return prefix + std::to_string(code); }

}  // namespace

CpuGuardStatus CheckCpuGuardJob() {
  CpuGuardStatus status;
  const pid_t self = ::getpid();

  bool anyMember = false;
  if (const auto result = sys::isProcessInAnyCpuJob(self, anyMember); !result.ok()) {
    status.errorCode = static_cast<std::uint32_t>(result.error);
    status.evidence = withCode("process_job_membership_query_failed:", status.errorCode);
    return status;
  }
  status.anyJobMembership = anyMember;

  // getenv sets no errno; ENOENT and EINVAL stand for "not found" and "unusable value".
  const char* name = std::getenv(kCpuGuardJobVariable);
  if (name == nullptr) {
    status.errorCode = ENOENT;
    status.evidence = anyMember ? "job_name_environment_missing" : "process_not_in_job";
    return status;
  }
  if (*name == '\0') {
    status.errorCode = EINVAL;
    status.evidence = "job_name_environment_unreadable";
    return status;
  }

  std::optional<sys::CpuCapJob> job;
  if (const auto result = sys::CpuCapJob::open(name, job); !result.ok() || !job) {
    status.errorCode = static_cast<std::uint32_t>(result.ok() ? ENOENT : result.error);
    status.evidence = withCode("cpu_guard_job_open_failed:", status.errorCode);
    return status;
  }

  bool member = false;
  if (const auto result = job->containsProcess(self, member); !result.ok()) {
    status.errorCode = static_cast<std::uint32_t>(result.error);
    status.evidence = withCode("expected_job_membership_query_failed:", status.errorCode);
    return status;
  }
  status.jobMembership = member;

  sys::CpuRatePolicy policy;
  if (const auto result = job->queryCpuRate(policy); !result.ok()) {
    status.errorCode = static_cast<std::uint32_t>(result.error);
    status.evidence = withCode("cpu_guard_job_query_failed:", status.errorCode);
    return status;
  }
  // A cgroup has no handle to close, so the close step of the job contract cannot fail here.

  constexpr auto kFlags = sys::kCpuRateControlEnable | sys::kCpuRateControlHardCap;
  status.capPercent = policy.cpuRate / 100;
  status.capApplied = member && (policy.controlFlags & kFlags) == kFlags && policy.cpuRate == kExpectedCpuRate;
  if (status.capApplied) {
    status.evidence = "verified_named_job_membership";
  } else {
    status.evidence = member ? "job_cpu_policy_mismatch" : "process_not_in_expected_job";
  }
  return status;
}

Json DescribeCpuPolicy(const CpuGuardStatus& status) {
  Json policy = Json::object();
  policy["cpu_any_job_membership"] = status.anyJobMembership;
  policy["cpu_cap_applied"] = status.capApplied;
  policy["cpu_cap_error_code"] = status.errorCode;
  policy["cpu_cap_evidence"] = status.evidence;
  policy["cpu_cap_percent"] = status.capPercent;
  policy["cpu_hard_cap"] = status.capApplied;
  policy["cpu_job_membership"] = status.jobMembership;
  policy["cpu_rate"] = status.capApplied ? kExpectedCpuRate : 0u;
  return policy;
}

int ResolveCpuThreads(const Json& request, unsigned hardwareThreads) {
  if (request.is_object()) {
    const auto plan = request.find("execution_plan");
    if (plan != request.end() && plan->is_object()) {
      const auto threads = plan->find("cpu_threads");
      if (threads != plan->end() && threads->is_number_integer()) {
        // Unsigned values above 8 and every negative value fall through to the default.
        const bool inRange = threads->is_number_unsigned()
                                 ? threads->get<std::uint64_t>() >= 1 && threads->get<std::uint64_t>() <= 8
                                 : threads->get<std::int64_t>() >= 1 && threads->get<std::int64_t>() <= 8;
        if (inRange) return static_cast<int>(threads->get<std::int64_t>());
      }
    }
  }
  if (hardwareThreads < 2) return 1;
  if (hardwareThreads > 17) return 8;
  return static_cast<int>(hardwareThreads / 2);
}

int ResolveCpuThreads(const Json& request) { return ResolveCpuThreads(request, std::thread::hardware_concurrency()); }

}  // namespace worker
