#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

// A CPU-rate cap shared by a process and every child it starts, in the shape of a
// job object: a named container with a CPU-rate policy that processes join.
// On Linux a job is a cgroup with a CPU quota (cgroup v2 cpu.max where the cpu
// controller is delegated, else cgroup v1 cpu.cfs_quota_us); its name is the cgroup
// path, which is what travels in QUORVEL_CPU_GUARD_JOB_NAME.
// Plain C++ on purpose: the inference worker links it without Qt.
namespace platform::system {

// Control flags of a CPU-rate policy, with the values the job contract uses.
inline constexpr std::uint32_t kCpuRateControlEnable = 0x1;
inline constexpr std::uint32_t kCpuRateControlHardCap = 0x4;

struct CpuRatePolicy {
  std::uint32_t controlFlags = 0;
  // Hundredths of a percent of the processors the process may use: 7000 is 70 %.
  std::uint32_t cpuRate = 0;
};

// errno-style outcome of one call: 0 on success. EEXIST stands for "a job of that
// name exists already", ENOENT for "no such job".
struct CpuJobResult {
  int error = 0;
  bool ok() const { return error == 0; }
};

class CpuCapJob {
 public:
  // Creates a new job named after `leafName` (for example "Orlisk.CpuGuard.4242")
  // under the first writable mechanism. Fails with EEXIST when it already exists.
  static CpuJobResult create(const std::string& leafName, std::optional<CpuCapJob>& job);
  // Opens an existing job by the full name that `name()` returns.
  static CpuJobResult open(const std::string& name, std::optional<CpuCapJob>& job);
  // Removes the jobs named `leafPrefix` + a process id, where create() would put a new one,
  // whose process has ended and which no process belongs to any more. Gives how many went.
  static int removeAbandoned(const std::string& leafPrefix);

  // The full name published to children.
  const std::string& name() const { return name_; }
  // The mechanism in use: "cgroup2" or "cgroup1".
  const std::string& mechanism() const { return mechanism_; }

  // Enable + hard cap: a quota of cpuRate/10000 of usableProcessorCount(). Enable alone: a
  // relative CPU weight holding cpuRate (reads back without the hard-cap flag).
  // Flags 0: no limit. EINVAL for other flags, a hard cap without enable, or an
  // enabled rate outside 1..10000.
  CpuJobResult setCpuRate(const CpuRatePolicy& policy);
  CpuJobResult queryCpuRate(CpuRatePolicy& policy) const;
  CpuJobResult assignProcess(pid_t pid);
  CpuJobResult containsProcess(pid_t pid, bool& member) const;
  // Removes the job once it has no members left (EBUSY while it has). A cgroup,
  // unlike a job object, does not vanish with its last member.
  CpuJobResult destroy();

 private:
  CpuCapJob(std::string name, std::string mechanism, std::string directory);
  std::string name_;
  std::string mechanism_;
  std::string directory_;
};

// The processors this process may run on (its affinity mask, which a cpuset narrows too);
// rates are shares of these, so a process pinned to 2 of 8 processors gets 70 % of 2.
long long usableProcessorCount();

// Whether `pid` belongs to any CPU-capped job at all (a cgroup below the root with
// a CPU quota in force on it or on an ancestor).
CpuJobResult isProcessInAnyCpuJob(pid_t pid, bool& member);

}  // namespace platform::system
