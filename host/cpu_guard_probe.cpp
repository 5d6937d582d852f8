// Child side of host_cpu_guard_test: enters the CPU guard in a fresh process (the verdict is
// taken once per process) and prints it as one line.
#include <cstdio>
#include <cstdlib>

#include "host/cpu_guard.h"

int main() {
  const host::CpuGuardState state = host::ensureCpuGuardJob();
  const char* job = std::getenv(host::kCpuGuardJobNameVariable);
  std::printf("applied=%d in_force=%d hard_cap=%d percent=%u error=%u job=%s\n", state.capApplied ? 1 : 0,
              host::isCpuGuardInForce() ? 1 : 0, state.hardCap ? 1 : 0, state.capPercent, state.errorCode,
              job ? job : "");
  return 0;
}
