#include "host/cpu_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

std::string cgroupOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cgroup");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CpuGuardTest, CapsTheProcessAndItsChildrenOnce) {
  const CpuGuardState state = ensureCpuGuardJob();
  ASSERT_TRUE(state.capApplied) << "error " << state.errorCode;
  EXPECT_TRUE(state.hardCap);
  EXPECT_TRUE(state.jobMembership);
  EXPECT_TRUE(state.capVerified);
  EXPECT_EQ(state.capPercent, 70u);
  EXPECT_EQ(state.errorCode, 0u);
  EXPECT_TRUE(isCpuGuardInForce());

  const char* name = std::getenv(kCpuGuardJobNameVariable);
  ASSERT_NE(name, nullptr);
  const std::string jobName = name;
  const std::string leaf = "Orlisk.CpuGuard." + std::to_string(::getpid());
  EXPECT_EQ(jobName.substr(jobName.size() - leaf.size()), leaf);
  EXPECT_NE(cgroupOf(::getpid()).find(leaf), std::string::npos);

  // A child started afterwards is in the same cgroup and sees the name.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const char* inherited = std::getenv(kCpuGuardJobNameVariable);
    const char ok = inherited != nullptr && std::string(inherited) == jobName ? '1' : '0';
    [[maybe_unused]] auto written = ::write(pipeFds[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char childSaw = 0;
  ASSERT_EQ(::read(pipeFds[0], &childSaw, 1), 1);
  EXPECT_EQ(childSaw, '1');
  EXPECT_NE(cgroupOf(child).find(leaf), std::string::npos);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // Later calls return the same verdict without another job.
  const CpuGuardState again = ensureCpuGuardJob();
  EXPECT_EQ(again.capApplied, state.capApplied);
  EXPECT_EQ(std::getenv(kCpuGuardJobNameVariable), jobName);
}

}  // namespace
}  // namespace host
