#include "platform/system/cpu_cap_job.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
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

// Creates a job for one test and removes it at the end, whatever happened.
class CpuCapJobTest : public ::testing::Test {
 protected:
  CpuCapJob& makeJob(const std::string& tag) {
    const auto result = CpuCapJob::create(uniqueLeaf(tag), job_);
    if (result.error == ENOTSUP) {
      ADD_FAILURE() << "no writable cgroup cpu controller on this machine";
    }
    EXPECT_EQ(result.error, 0) << "creating the job failed";
    return *job_;
  }
  void TearDown() override {
    for (const pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (job_) {
      EXPECT_EQ(job_->destroy().error, 0) << "leftover cgroup " << job_->name();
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
  std::optional<CpuCapJob> job_;
  std::vector<pid_t> children_;
};

TEST_F(CpuCapJobTest, ChildMovedIntoTheJobVerifiesItFromInside) {
  auto& job = makeJob("Child");
  ASSERT_TRUE(job_);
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
  auto& job = makeJob("Policy");
  ASSERT_TRUE(job_);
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
  auto& job = makeJob("Taken");
  ASSERT_TRUE(job_);
  ASSERT_EQ(job.assignProcess(startSleeper()).error, 0);
  std::optional<CpuCapJob> second;
  EXPECT_EQ(CpuCapJob::create(uniqueLeaf("Taken"), second).error, EEXIST);
  EXPECT_FALSE(second);
  EXPECT_EQ(job.destroy().error, EBUSY);
}

TEST_F(CpuCapJobTest, AbandonedJobOfTheSameNameIsReplacedByAFreshOne) {
  auto& job = makeJob("Abandoned");
  ASSERT_TRUE(job_);
  ASSERT_EQ(job.setCpuRate({kHardCapFlags, 5000}).error, 0);
  std::optional<CpuCapJob> fresh;
  ASSERT_EQ(CpuCapJob::create(uniqueLeaf("Abandoned"), fresh).error, 0);
  CpuRatePolicy policy;
  ASSERT_EQ(fresh->queryCpuRate(policy).error, 0);
  EXPECT_EQ(policy.cpuRate, 0u);
  EXPECT_EQ(fresh->name(), job.name());
}

TEST_F(CpuCapJobTest, OpenChecksTheName) {
  auto& job = makeJob("Open");
  ASSERT_TRUE(job_);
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
  auto& job = makeJob("Member");
  ASSERT_TRUE(job_);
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

}  // namespace
}  // namespace platform::system
