// Child side of cpu_cap_job_test: waits until the test has moved it into the job,
// then checks from inside what a started child would check, and prints one line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/cpu_cap_job.h"

using platform::system::CpuCapJob;

int main() {
  char go = 0;
  if (::read(STDIN_FILENO, &go, 1) != 1) return 2;
  const char* name = std::getenv("QUORVEL_CPU_GUARD_JOB_NAME");
  if (!name) return 3;
  std::optional<CpuCapJob> job;
  const auto opened = CpuCapJob::open(name, job);
  bool member = false;
  platform::system::CpuRatePolicy policy;
  bool any = false;
  if (job) {
    job->containsProcess(::getpid(), member);
    job->queryCpuRate(policy);
  }
  platform::system::isProcessInAnyCpuJob(::getpid(), any);

  // A grandchild started from inside must belong to the job as well.
  int childMember = -1;
  if (const pid_t child = ::fork(); child == 0) {
    bool inside = false;
    ::_exit(job && job->containsProcess(::getpid(), inside).ok() && inside ? 0 : 1);
  } else if (child > 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    childMember = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
  }
  std::printf("open=%d member=%d flags=%u rate=%u any=%d child_member=%d\n", opened.error, member ? 1 : 0,
              policy.controlFlags, policy.cpuRate, any ? 1 : 0, childMember);
  return 0;
}
