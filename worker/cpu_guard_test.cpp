#include "worker/cpu_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace worker {
namespace {

TEST(ResolveCpuThreads, PlanValueOrHalfTheMachine) {
  struct Case {
    const char* request;
    unsigned hardware;
    int threads;
  };
  const std::vector<Case> cases = {
      {R"({"execution_plan":{"cpu_threads":8}})", 12, 8},
      {R"({"execution_plan":{"cpu_threads":1}})", 12, 1},
      {R"({"execution_plan":{"cpu_threads":9}})", 12, 6},
      {R"({"execution_plan":{"cpu_threads":0}})", 12, 6},
      {R"({"execution_plan":{"cpu_threads":-3}})", 12, 6},
      {R"({"execution_plan":{"cpu_threads":4.0}})", 12, 6},
      {R"({"execution_plan":{"cpu_threads":"4"}})", 12, 6},
      {R"({"execution_plan":[1]})", 12, 6},
      {R"({})", 1, 1},
      {R"({})", 0, 1},
      {R"({})", 3, 1},
      {R"({})", 16, 8},
      {R"({})", 17, 8},
      {R"({})", 64, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveCpuThreads(Json::parse(c.request), c.hardware), c.threads) << c.request << " " << c.hardware;
  }
}

TEST(DescribeCpuPolicy, EightKeysFromTheStatus) {
  CpuGuardStatus verified{true, true, true, 70, 0, "verified_named_job_membership"};
  EXPECT_EQ(DescribeCpuPolicy(verified).dump(),
            R"({"cpu_any_job_membership":true,"cpu_cap_applied":true,"cpu_cap_error_code":0,)"
            R"("cpu_cap_evidence":"verified_named_job_membership","cpu_cap_percent":70,"cpu_hard_cap":true,)"
            R"("cpu_job_membership":true,"cpu_rate":7000})");
  CpuGuardStatus mismatch{true, true, false, 50, 0, "job_cpu_policy_mismatch"};
  EXPECT_EQ(DescribeCpuPolicy(mismatch)["cpu_rate"], 0) << "the rate is a constant, not the job's";
}

// This process sits in no CPU job, so only the variable decides.
TEST(CheckCpuGuardJob, OutsideAnyJob) {
  ::unsetenv(kCpuGuardJobVariable);
  auto status = CheckCpuGuardJob();
  EXPECT_EQ(status.evidence, "process_not_in_job");
  EXPECT_FALSE(status.anyJobMembership || status.jobMembership || status.capApplied);
  EXPECT_EQ(status.capPercent, 0u);

  ::setenv(kCpuGuardJobVariable, "/sys/fs/cgroup/cpu/tolvane-missing-job", 1);
  status = CheckCpuGuardJob();
  EXPECT_EQ(status.evidence, "cpu_guard_job_open_failed:" + std::to_string(status.errorCode));
  EXPECT_NE(status.errorCode, 0u);
  ::unsetenv(kCpuGuardJobVariable);
}

}  // namespace
}  // namespace worker
