#include "platform/system/cpu_cap_job.h"

#include <cerrno>
#include <cmath>
#include <deque>
#include <csignal>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace platform::system {
namespace {

constexpr std::uint32_t kHardCapFlags = kCpuRateControlEnable | kCpuRateControlHardCap;

std::string uniqueLeaf(const std::string& tag) {
  return "Tolvane.Test." + tag + "." + std::to_string(::getpid());
}

pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The quota in force on a job's cgroup, as a fraction of one processor's time.
double quotaInProcessors(const CpuCapJob& job) {
  if (job.mechanism() == "cgroup1")
    return std::stod(readFile(job.name() + "/cpu.cfs_quota_us")) /
           std::stod(readFile(job.name() + "/cpu.cfs_period_us"));
  std::istringstream max(readFile(job.name() + "/cpu.max"));
  double quota = 0;
  double period = 1;
  max >> quota >> period;
  return quota / period;
}

// Creates jobs for one test and removes them at the end, whatever happened. Skips where this
// user cannot create CPU jobs at all (no writable cgroup cpu controller is delegated to it).
class CpuCapJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<CpuCapJob> probe;
    const int error = CpuCapJob::create(uniqueLeaf("Probe"), probe).error;
    if (probe) probe->destroy();
    if (error == EACCES || error == EPERM || error == EROFS || error == ENOTSUP)
      GTEST_SKIP() << "no writable cgroup cpu controller for this user (errno " << error << ")";
    ASSERT_EQ(error, 0) << "creating a probe job failed";
  }
  CpuCapJob& makeJob(const std::string& leaf) {
    std::optional<CpuCapJob> job;
    EXPECT_EQ(CpuCapJob::create(leaf, job).error, 0) << "creating the job " << leaf << " failed";
    if (!job) throw std::runtime_error("no job " + leaf);
    jobs_.push_back(std::move(*job));
    return jobs_.back();
  }
  CpuCapJob& makeTestJob(const std::string& tag) { return makeJob(uniqueLeaf(tag)); }
  void TearDown() override {
    for (const pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    for (auto& job : jobs_) {
      const int error = job.destroy().error;
      EXPECT_TRUE(error == 0 || error == ENOENT) << "leftover cgroup " << job.name();
    }
  }
  pid_t startSleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
    children_.push_back(pid);
    return pid;
  }
  std::deque<CpuCapJob> jobs_;  // stable references
  std::vector<pid_t> children_;
};

TEST_F(CpuCapJobTest, ChildMovedIntoTheJobVerifiesItFromInside) {
  auto& job = makeTestJob("Child");
  ASSERT_EQ(job.setCpuRate({kHardCapFlags, 7000}).error, 0);
  CpuRatePolicy readBack;
  ASSERT_EQ(job.queryCpuRate(readBack).error, 0);
  EXPECT_EQ(readBack.controlFlags, kHardCapFlags);
  EXPECT_EQ(readBack.cpuRate, 7000u);

  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  env.push_back("QUORVEL_CPU_GUARD_JOB_NAME=" + job.name());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char probe[] = CPU_CAP_JOB_PROBE;
  char* argv[] = {probe, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, probe, &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);

  EXPECT_EQ(job.assignProcess(child).error, 0);
  bool member = false;
  EXPECT_EQ(job.containsProcess(child, member).error, 0);
  EXPECT_TRUE(member);
  ASSERT_EQ(::write(toChild[1], "g", 1), 1);
  ::close(toChild[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = ::read(fromChild[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  ::close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output, "open=0 member=1 flags=5 rate=7000 any=1 child_member=1\n");

  // The test process itself was never moved.
  EXPECT_EQ(job.containsProcess(::getpid(), member).error, 0);
  EXPECT_FALSE(member);
}

TEST_F(CpuCapJobTest, PoliciesReadBackAsSet) {
  auto& job = makeTestJob("Policy");
  struct Case {
    CpuRatePolicy set;
    int error;
    CpuRatePolicy expected;
  };
  const Case cases[] = {
      {{kHardCapFlags, 5000}, 0, {kHardCapFlags, 5000}},
      {{kHardCapFlags, 7000}, 0, {kHardCapFlags, 7000}},
      {{kCpuRateControlEnable, 7000}, 0, {kCpuRateControlEnable, 7000}},  // soft: no hard-cap flag back
      {{0, 0}, 0, {0, 0}},
      {{kCpuRateControlHardCap, 7000}, EINVAL, {0, 0}},  // hard cap without enable
      {{kHardCapFlags, 0}, EINVAL, {0, 0}},
      {{kHardCapFlags, 10001}, EINVAL, {0, 0}},
      {{kHardCapFlags | 0x2, 7000}, EINVAL, {0, 0}},  // a flag Linux has no counterpart for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.set.controlFlags << " rate " << c.set.cpuRate);
    EXPECT_EQ(job.setCpuRate(c.set).error, c.error);
    CpuRatePolicy readBack{99, 99};
    ASSERT_EQ(job.queryCpuRate(readBack).error, 0);
    EXPECT_EQ(readBack.controlFlags, c.expected.controlFlags);
    EXPECT_EQ(readBack.cpuRate, c.expected.cpuRate);
  }
}

TEST_F(CpuCapJobTest, NameOfALiveJobIsTaken) {
  auto& job = makeTestJob("Taken");
  ASSERT_EQ(job.assignProcess(startSleeper()).error, 0);
  std::optional<CpuCapJob> second;
  EXPECT_EQ(CpuCapJob::create(uniqueLeaf("Taken"), second).error, EEXIST);
  EXPECT_FALSE(second);
  EXPECT_EQ(job.destroy().error, EBUSY);
}

TEST_F(CpuCapJobTest, AbandonedJobOfTheSameNameIsReplacedByAFreshOne) {
  auto& job = makeTestJob("Abandoned");
  ASSERT_EQ(job.setCpuRate({kHardCapFlags, 5000}).error, 0);
  std::optional<CpuCapJob> fresh;
  ASSERT_EQ(CpuCapJob::create(uniqueLeaf("Abandoned"), fresh).error, 0);
  CpuRatePolicy policy;
  ASSERT_EQ(fresh->queryCpuRate(policy).error, 0);
  EXPECT_EQ(policy.cpuRate, 0u);
  EXPECT_EQ(fresh->name(), job.name());
}

TEST_F(CpuCapJobTest, OpenChecksTheName) {
  auto& job = makeTestJob("Open");
  std::optional<CpuCapJob> opened;
  ASSERT_EQ(CpuCapJob::open(job.name(), opened).error, 0);
  EXPECT_EQ(opened->mechanism(), job.mechanism());

  const std::string base = job.name().substr(0, job.name().rfind('/'));
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {base + "/Tolvane.Test.NoSuchJob", ENOENT},
      {"relative/path", EINVAL},
      {"", EINVAL},
      {base + "/../cpu/x", EINVAL},
      {base + "//x", EINVAL},
      {"/tmp", EINVAL},
      {job.name() + "/cpu.max", ENOENT},  // a file in the group, not a group
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CpuCapJob::open(c.name, opened).error, c.error) << c.name;
    EXPECT_FALSE(opened) << c.name;
  }
}

TEST_F(CpuCapJobTest, MembershipQueries) {
  auto& job = makeTestJob("Member");
  const pid_t outside = startSleeper();
  bool member = true;
  EXPECT_EQ(job.containsProcess(outside, member).error, 0);
  EXPECT_FALSE(member);
  ASSERT_EQ(job.setCpuRate({kHardCapFlags, 7000}).error, 0);
  const pid_t inside = startSleeper();
  ASSERT_EQ(job.assignProcess(inside).error, 0);
  EXPECT_EQ(isProcessInAnyCpuJob(inside, member).error, 0);
  EXPECT_TRUE(member);
  EXPECT_EQ(job.containsProcess(999999999, member).error, ESRCH);
  EXPECT_EQ(job.assignProcess(0).error, EINVAL);
}

// The hard cap is a share of the processors the process may run on, not of all online ones: a
// process pinned to one processor gets 70 % of one.
TEST_F(CpuCapJobTest, HardCapIsAShareOfTheUsableProcessors) {
  auto& job = makeTestJob("Share");
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(usableProcessorCount(), CPU_COUNT(&allowed));
  ASSERT_EQ(job.setCpuRate({kHardCapFlags, 7000}).error, 0);
  EXPECT_NEAR(quotaInProcessors(job), 0.7 * CPU_COUNT(&allowed), 1e-6);

  const pid_t child = ::fork();
  if (child == 0) {
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    CpuRatePolicy readBack;
    const bool ok = ::sched_setaffinity(0, sizeof one, &one) == 0 && usableProcessorCount() == 1 &&
                    job.setCpuRate({kHardCapFlags, 7000}).ok() && job.queryCpuRate(readBack).ok() &&
                    readBack.cpuRate == 7000 && std::abs(quotaInProcessors(job) - 0.7) < 1e-6;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the pinned child did not get 70 % of one processor";
}

TEST_F(CpuCapJobTest, RemovesOnlyTheAbandonedJobsOfEndedProcesses) {
  const std::string prefix = uniqueLeaf("Leftover") + ".";
  const pid_t ended = endedProcess();
  const pid_t alive = startSleeper();
  struct Case {
    std::string leaf;
    pid_t member;  // a process left in the job, or 0
    bool removed;
  };
  const Case cases[] = {
      {prefix + std::to_string(ended), 0, true},
      {prefix + std::to_string(alive), 0, false},         // its process still runs
      {prefix + std::to_string(endedProcess()), alive, false},  // a child outlived it
      {prefix + "x" + std::to_string(ended), 0, false},  // not a process id
  };
  for (const auto& c : cases) {
    CpuCapJob& job = makeJob(c.leaf);
    if (c.member) {
      ASSERT_EQ(job.assignProcess(c.member).error, 0);
    }
  }
  EXPECT_EQ(CpuCapJob::removeAbandoned(prefix), 1);
  for (const auto& c : cases) {
    struct stat info {};
    const std::string path = jobs_.front().name().substr(0, jobs_.front().name().rfind('/')) + "/" + c.leaf;
    EXPECT_EQ(::stat(path.c_str(), &info) != 0, c.removed) << c.leaf;
  }
}

}  // namespace
}  // namespace platform::system
