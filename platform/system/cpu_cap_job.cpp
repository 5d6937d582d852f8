#include "platform/system/cpu_cap_job.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform::system {
namespace {

constexpr std::uint32_t kFullRate = 10000;  // hundredths of a percent
constexpr long long kPeriodMicros = 100000;
constexpr long long kV1DefaultShares = 1024;
constexpr long long kV2DefaultWeight = 100;

struct Hierarchy {
  std::string mechanism;   // "cgroup2" or "cgroup1"
  std::string mountPoint;  // where the hierarchy's root is mounted
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  for (const auto& entry : list)
    if (entry == item) return true;
  return false;
}

// The cgroup hierarchies that can hold a CPU quota: the unified one and a v1 one
// with the cpu controller.
std::vector<Hierarchy> cpuHierarchies() {
  std::vector<Hierarchy> result;
  std::ifstream mountInfo("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mountInfo, line)) {
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto left = split(line.substr(0, dash), ' ');
    const auto right = split(line.substr(dash + 3), ' ');
    if (left.size() < 5 || right.size() < 3) continue;
    if (right[0] == "cgroup2")
      result.push_back({"cgroup2", left[4]});
    else if (right[0] == "cgroup" && contains(split(right[2], ','), "cpu"))
      result.push_back({"cgroup1", left[4]});
  }
  return result;
}

// The process's cgroup path in the hierarchy of that mechanism, from /proc/<pid>/cgroup.
CpuJobResult processCgroup(pid_t pid, const std::string& mechanism, std::string& path) {
  if (pid <= 0) return {EINVAL};
  std::ifstream file("/proc/" + std::to_string(pid) + "/cgroup");
  if (!file) return {ESRCH};
  std::string line;
  while (std::getline(file, line)) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const auto id = line.substr(0, first);
    const auto controllers = line.substr(first + 1, second - first - 1);
    const bool match = mechanism == "cgroup2" ? (id == "0" && controllers.empty())
                                              : contains(split(controllers, ','), "cpu");
    if (match) {
      path = line.substr(second + 1);
      return {};
    }
  }
  return {ENOENT};
}

CpuJobResult readText(const std::string& path, std::string& text) {
  std::ifstream file(path);
  if (!file) return {errno ? errno : ENOENT};
  std::ostringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return {};
}

// One write() so that the kernel's own error (EINVAL, ESRCH, EBUSY...) reaches the caller.
CpuJobResult writeText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {errno};
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int writeError = written < 0 ? errno : (static_cast<size_t>(written) == text.size() ? 0 : EIO);
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  return {writeError ? writeError : closeError};
}

CpuJobResult readNumber(const std::string& path, long long& value) {
  std::string text;
  if (auto result = readText(path, text); !result.ok()) return result;
  try {
    value = std::stoll(text);
  } catch (...) {
    return {EBADMSG};
  }
  return {};
}

// Quota in microseconds per period, or -1 when unlimited.
CpuJobResult readQuota(const std::string& directory, const std::string& mechanism, long long& quota,
                       long long& period) {
  if (mechanism == "cgroup1") {
    if (auto result = readNumber(directory + "/cpu.cfs_quota_us", quota); !result.ok()) return result;
    return readNumber(directory + "/cpu.cfs_period_us", period);
  }
  std::string text;
  if (auto result = readText(directory + "/cpu.max", text); !result.ok()) return result;
  const auto fields = split(text, ' ');
  if (fields.size() != 2) return {EBADMSG};
  try {
    quota = fields[0] == "max" ? -1 : std::stoll(fields[0]);
    period = std::stoll(fields[1]);
  } catch (...) {
    return {EBADMSG};
  }
  return {};
}

bool validName(const std::string& name) {
  if (name.size() < 2 || name.front() != '/' || name.back() == '/') return false;
  if (name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) return false;
  for (const auto& part : split(name.substr(1), '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

bool isCgroupDirectory(const std::string& path, const std::string& mechanism) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  const auto expected = mechanism == "cgroup2" ? CGROUP2_SUPER_MAGIC : CGROUP_SUPER_MAGIC;
  return static_cast<unsigned long>(fs.f_type) == static_cast<unsigned long>(expected);
}

std::string joinPath(const std::string& mountPoint, const std::string& cgroupPath) {
  return cgroupPath == "/" ? mountPoint : mountPoint + cgroupPath;
}

std::string parentPath(const std::string& cgroupPath) {
  const auto slash = cgroupPath.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : cgroupPath.substr(0, slash);
}

// A leftover cgroup of a job whose members have all gone (a cgroup, unlike a job
// object, outlives its last member): nothing lives in it, and it has no children.
bool isAbandoned(const std::string& directory) {
  std::string procs;
  if (!readText(directory + "/cgroup.procs", procs).ok() || !procs.empty()) return false;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return false;
  bool hasChild = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entry->d_type == DT_DIR && entryName != "." && entryName != "..") hasChild = true;
  }
  ::closedir(dir);
  return !hasChild;
}

// mkdir with EEXIST reserved for a job that is still alive.
CpuJobResult makeJobDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0755) == 0) return {};
  if (errno != EEXIST) return {errno};
  if (!isAbandoned(directory) || ::rmdir(directory.c_str()) != 0) return {EEXIST};
  return {::mkdir(directory.c_str(), 0755) == 0 ? 0 : errno};
}

// The cgroup new jobs go into in `hierarchy`, or nullopt where no job can hold a quota.
std::optional<std::string> jobBase(const Hierarchy& hierarchy) {
  std::string own;
  if (!processCgroup(::getpid(), hierarchy.mechanism, own).ok()) return std::nullopt;
  if (hierarchy.mechanism != "cgroup2") return own;
  // No processes may sit beside child groups in v2, so the job goes beside our own group
  // (or under the root, which is exempt), where cpu must be delegated.
  const std::string base = own == "/" ? own : parentPath(own);
  std::string subtree;
  if (!readText(joinPath(hierarchy.mountPoint, base) + "/cgroup.subtree_control", subtree).ok() ||
      !contains(split(subtree, ' '), "cpu"))
    return std::nullopt;
  return base;
}

std::string childPath(const std::string& base, const std::string& leafName) {
  return base == "/" ? "/" + leafName : base + "/" + leafName;
}

// The process id that ends a job name made of `prefix` and decimal digits; 0 for any other name.
pid_t namedProcess(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = name.substr(prefix.size());
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return static_cast<pid_t>(std::stol(digits));
}

bool processEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool isPermissionError(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

CpuCapJob::CpuCapJob(std::string name, std::string mechanism, std::string directory)
    : name_(std::move(name)), mechanism_(std::move(mechanism)), directory_(std::move(directory)) {}

CpuJobResult CpuCapJob::create(const std::string& leafName, std::optional<CpuCapJob>& job) {
  job.reset();
  if (leafName.empty() || leafName == "." || leafName == ".." ||
      leafName.find_first_of(std::string("/\n\0", 3)) != std::string::npos)
    return {EINVAL};
  int lastError = ENOTSUP;
  for (const auto& hierarchy : cpuHierarchies()) {
    const auto base = jobBase(hierarchy);
    if (!base) continue;
    const std::string path = childPath(*base, leafName);
    const std::string directory = joinPath(hierarchy.mountPoint, path);
    const auto made = makeJobDirectory(directory);
    if (made.error == EEXIST) return made;
    if (!made.ok()) {
      lastError = made.error;
      if (isPermissionError(made.error)) continue;
      return made;
    }
    job.emplace(CpuCapJob(directory, hierarchy.mechanism, path));
    return {};
  }
  return {lastError};
}

CpuJobResult CpuCapJob::open(const std::string& name, std::optional<CpuCapJob>& job) {
  job.reset();
  if (!validName(name)) return {EINVAL};
  const Hierarchy* best = nullptr;
  const auto hierarchies = cpuHierarchies();
  for (const auto& hierarchy : hierarchies) {
    const auto& mount = hierarchy.mountPoint;
    if (name.size() > mount.size() && name.compare(0, mount.size(), mount) == 0 && name[mount.size()] == '/' &&
        (!best || mount.size() > best->mountPoint.size()))
      best = &hierarchy;
  }
  if (!best) return {EINVAL};
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return {errno};
  if (!S_ISDIR(info.st_mode) || !isCgroupDirectory(name, best->mechanism)) return {ENOENT};
  job.emplace(CpuCapJob(name, best->mechanism, name.substr(best->mountPoint.size())));
  return {};
}

int CpuCapJob::removeAbandoned(const std::string& leafPrefix) {
  int removed = 0;
  if (leafPrefix.empty() || leafPrefix.find('/') != std::string::npos) return removed;
  for (const auto& hierarchy : cpuHierarchies()) {
    const auto base = jobBase(hierarchy);
    if (!base) continue;
    const std::string directory = joinPath(hierarchy.mountPoint, *base);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) continue;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
      const pid_t owner = entry->d_type == DT_DIR ? namedProcess(entry->d_name, leafPrefix) : 0;
      if (owner > 0 && processEnded(owner)) leftovers.push_back(directory + "/" + entry->d_name);
    }
    ::closedir(dir);
    // A child that outlived its host keeps the job alive; rmdir refuses a cgroup in use anyway.
    for (const auto& leftover : leftovers)
      if (isAbandoned(leftover) && ::rmdir(leftover.c_str()) == 0) ++removed;
  }
  return removed;
}

CpuJobResult CpuCapJob::setCpuRate(const CpuRatePolicy& policy) {
  const std::uint32_t known = kCpuRateControlEnable | kCpuRateControlHardCap;
  if ((policy.controlFlags & ~known) != 0) return {EINVAL};
  const bool enabled = policy.controlFlags & kCpuRateControlEnable;
  const bool hardCap = policy.controlFlags & kCpuRateControlHardCap;
  if (hardCap && !enabled) return {EINVAL};
  if (enabled && (policy.cpuRate == 0 || policy.cpuRate > kFullRate)) return {EINVAL};

  // Hard cap: a quota over the processors we may use. Enabled without the hard cap: a relative
  // weight, the nearest Linux has to a soft rate; the rate itself is the weight so
  // it reads back unchanged.
  const long long quota = hardCap ? kPeriodMicros * usableProcessorCount() * policy.cpuRate / kFullRate : -1;
  const bool v1 = mechanism_ == "cgroup1";
  const long long weight = enabled && !hardCap ? std::max<long long>(policy.cpuRate, v1 ? 2 : 1)
                                               : (v1 ? kV1DefaultShares : kV2DefaultWeight);
  const std::string& dir = name_;
  if (v1) {
    if (auto r = writeText(dir + "/cpu.cfs_quota_us", "-1"); !r.ok()) return r;
    if (auto r = writeText(dir + "/cpu.cfs_period_us", std::to_string(kPeriodMicros)); !r.ok()) return r;
    if (quota > 0)
      if (auto r = writeText(dir + "/cpu.cfs_quota_us", std::to_string(quota)); !r.ok()) return r;
    return writeText(dir + "/cpu.shares", std::to_string(weight));
  }
  const std::string max = (quota > 0 ? std::to_string(quota) : "max") + " " + std::to_string(kPeriodMicros);
  if (auto r = writeText(dir + "/cpu.max", max); !r.ok()) return r;
  return writeText(dir + "/cpu.weight", std::to_string(weight));
}

CpuJobResult CpuCapJob::queryCpuRate(CpuRatePolicy& policy) const {
  policy = {};
  long long quota = -1;
  long long period = kPeriodMicros;
  if (auto r = readQuota(name_, mechanism_, quota, period); !r.ok()) return r;
  if (quota > 0 && period > 0) {
    const long long all = period * usableProcessorCount();
    const long long rate = (quota * kFullRate + all / 2) / all;
    policy.controlFlags = kCpuRateControlEnable | kCpuRateControlHardCap;
    policy.cpuRate = static_cast<std::uint32_t>(std::min<long long>(rate, UINT32_MAX));
    return {};
  }
  const bool v1 = mechanism_ == "cgroup1";
  long long weight = 0;
  if (auto r = readNumber(name_ + (v1 ? "/cpu.shares" : "/cpu.weight"), weight); !r.ok()) return r;
  if (weight != (v1 ? kV1DefaultShares : kV2DefaultWeight)) {
    policy.controlFlags = kCpuRateControlEnable;
    policy.cpuRate = static_cast<std::uint32_t>(std::min<long long>(weight, kFullRate));
  }
  return {};
}

CpuJobResult CpuCapJob::assignProcess(pid_t pid) {
  if (pid <= 0) return {EINVAL};
  return writeText(name_ + "/cgroup.procs", std::to_string(pid));
}

CpuJobResult CpuCapJob::containsProcess(pid_t pid, bool& member) const {
  member = false;
  std::string path;
  if (auto r = processCgroup(pid, mechanism_, path); !r.ok()) return r;
  // A process in a group nested below the job is under its cap too.
  member = path == directory_ || path.compare(0, directory_.size() + 1, directory_ + "/") == 0;
  return {};
}

CpuJobResult CpuCapJob::destroy() {
  return {::rmdir(name_.c_str()) == 0 ? 0 : errno};
}

long long usableProcessorCount() {
  // Grows the mask for machines with more processors than a plain cpu_set_t holds.
  for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    const bool got = ::sched_getaffinity(0, bytes, set) == 0;
    const int error = errno;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got) return count > 0 ? count : 1;
    if (error != EINVAL) break;  // EINVAL: the kernel's mask is wider than ours
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? online : 1;
}

CpuJobResult isProcessInAnyCpuJob(pid_t pid, bool& member) {
  member = false;
  if (pid <= 0) return {EINVAL};
  bool found = false;
  for (const auto& hierarchy : cpuHierarchies()) {
    std::string path;
    const auto r = processCgroup(pid, hierarchy.mechanism, path);
    if (r.error == ESRCH) return r;
    if (!r.ok()) continue;
    found = true;
    for (; path != "/" && !path.empty(); path = parentPath(path)) {
      long long quota = -1;
      long long period = 0;
      // A v2 group without the cpu controller has no cpu.max: no quota there.
      if (readQuota(joinPath(hierarchy.mountPoint, path), hierarchy.mechanism, quota, period).ok() && quota > 0) {
        member = true;
        return {};
      }
    }
  }
  return {found ? 0 : ENOENT};
}

}  // namespace platform::system
