// Test helper: joins the CPU-capped job named in QUORVEL_CPU_GUARD_JOB_NAME, then becomes the
// worker program named in TOLVANE_TEST_WORKER_PROGRAM (the host does the joining in production).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "platform/system/cpu_cap_job.h"

int main() {
  const char* jobName = std::getenv("QUORVEL_CPU_GUARD_JOB_NAME");
  const char* program = std::getenv("TOLVANE_TEST_WORKER_PROGRAM");
  if (!jobName || !program) {
    std::fputs("capped_worker_launcher: QUORVEL_CPU_GUARD_JOB_NAME and TOLVANE_TEST_WORKER_PROGRAM are required\n",
               stderr);
    return 90;
  }
  std::optional<platform::system::CpuCapJob> job;
  if (!platform::system::CpuCapJob::open(jobName, job).ok() || !job->assignProcess(::getpid()).ok()) {
    std::fprintf(stderr, "capped_worker_launcher: cannot join job %s\n", jobName);
    return 91;
  }
  ::execl(program, program, static_cast<char*>(nullptr));
  std::perror("capped_worker_launcher: exec");
  return 92;
}
