#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

// A CPU-rate cap shared by a process and every child it starts, in the shape of a
// job object: a named container with a CPU-rate policy that processes join.
// On Linux a job is a cgroup with a CPU quota (cgroup v2 cpu.max, cgroup v1
// cpu.cfs_quota_us, or a systemd transient user scope); its name is the cgroup
// path, which is what travels in QUORVEL_CPU_GUARD_JOB_NAME.
// Plain C++ on purpose: the inference worker links it without Qt.
namespace platform::system {

// Control flags of a CPU-rate policy, with the values the job contract uses.
inline constexpr std::uint32_t kCpuRateControlEnable = 0x1;
inline constexpr std::uint32_t kCpuRateControlHardCap = 0x4;

struct CpuRatePolicy {
  std::uint32_t controlFlags = 0;
  // Hundredths of a percent of all processors: 7000 is 70 %.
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

  // The full name published to children.
  const std::string& name() const { return name_; }
  // The mechanism in use: "cgroup2", "cgroup1" or "systemd-scope".
  const std::string& mechanism() const { return mechanism_; }

  // Enable + hard cap: a quota of cpuRate/10000 of all processors. Enable alone: a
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

// Whether `pid` belongs to any CPU-capped job at all (a cgroup below the root with
// a CPU quota in force on it or on an ancestor).
CpuJobResult isProcessInAnyCpuJob(pid_t pid, bool& member);

}  // namespace platform::system
