#include "host/cpu_guard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/cpu_cap_job.h"

namespace host {
namespace {

using platform::system::CpuCapJob;

constexpr uid_t kUnprivilegedId = 65534;  // nobody

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string cgroupOf(pid_t pid) { return readFile("/proc/" + std::to_string(pid) + "/cgroup"); }

bool isPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ENOTSUP; }

// Quota per period of a job's cgroup, in processors.
double quotaInProcessors(const std::string& jobName) {
  std::istringstream max(readFile(jobName + "/cpu.max"));
  double quota = 0;
  double period = 1;
  if (max >> quota >> period) return quota / period;
  return std::stod(readFile(jobName + "/cpu.cfs_quota_us")) / std::stod(readFile(jobName + "/cpu.cfs_period_us"));
}

pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Runs the probe in a process of its own, as an unprivileged user when this one is root, and
// gives its one line.
std::string probeAsUnprivilegedUser() {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::unsetenv(kCpuGuardJobNameVariable);  // set by this process's own guard
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
      ::_exit(90);
    ::execl(CPU_GUARD_PROBE, CPU_GUARD_PROBE, static_cast<char*>(nullptr));
    ::_exit(91);
  }
  ::close(out[1]);
  std::string line;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "probe failed with status " + std::to_string(status);
  return line;
}

// The guard's one in-process run: it clears a leftover job of an ended host, then caps this
// process and the children it starts at 70 % of the processors the process may use.
TEST(CpuGuardTest, ClearsLeftoversThenCapsTheProcessAndItsChildrenOnce) {
  std::optional<CpuCapJob> leftover;
  const int made = CpuCapJob::create("Orlisk.CpuGuard." + std::to_string(endedProcess()), leftover).error;
  if (isPermissionError(made)) {
    GTEST_SKIP() << "no writable cgroup cpu controller for this user (errno " << made << "): cap not applied";
  }
  ASSERT_EQ(made, 0);

  const CpuGuardState state = ensureCpuGuardJob();
  ASSERT_TRUE(state.capApplied) << "error " << state.errorCode;
  EXPECT_TRUE(state.hardCap);
  EXPECT_TRUE(state.jobMembership);
  EXPECT_TRUE(state.capVerified);
  EXPECT_EQ(state.capPercent, 70u);
  EXPECT_EQ(state.errorCode, 0u);
  EXPECT_TRUE(isCpuGuardInForce());
  struct stat info {};
  EXPECT_NE(::stat(leftover->name().c_str(), &info), 0) << "leftover job " << leftover->name() << " is still there";

  const char* name = std::getenv(kCpuGuardJobNameVariable);
  ASSERT_NE(name, nullptr);
  const std::string jobName = name;
  const std::string leaf = "Orlisk.CpuGuard." + std::to_string(::getpid());
  EXPECT_EQ(jobName.substr(jobName.size() - leaf.size()), leaf);
  EXPECT_NE(cgroupOf(::getpid()).find(leaf), std::string::npos);
  // Pinned to 2 of 8 processors, the cap is 1.4 processors, not 5.6.
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_NEAR(quotaInProcessors(jobName), 0.7 * CPU_COUNT(&allowed), 1e-6);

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

// An ordinary user without a delegated cpu controller gets a clean "cap not applied": no job,
// no published name, the reason in errorCode, and inference gated off.
TEST(CpuGuardTest, UnprivilegedUserRunsWithoutTheCap) {
  const std::string line = probeAsUnprivilegedUser();
  if (line.rfind("applied=1 ", 0) == 0) {
    GTEST_SKIP() << "this user may cap the CPU (a delegated cpu controller): " << line;
  }
  unsigned error = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "applied=0 in_force=0 hard_cap=1 percent=70 error=%u job=\n", &error), 1)
      << line;
  EXPECT_TRUE(isPermissionError(static_cast<int>(error))) << line;
  EXPECT_EQ(line.substr(line.find("job=")), "job=\n");
}

}  // namespace
}  // namespace host
