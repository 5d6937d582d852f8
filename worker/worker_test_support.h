#pragma once

// Test helpers: the real worker program on pipes, capped jobs, fixture paths.
#include "platform/system/cpu_cap_job.h"
#include "worker/worker_error.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace worker::testing {

using Json = nlohmann::json;

// The failure's message, empty for a value: what the tests compare.
template <class T>
std::string messageOf(const Expected<T>& result) {
  return result ? std::string() : result.error().message;
}

inline std::string envOr(const char* name, const std::string& fallback = {}) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

inline std::string workerProgram() { return envOr("TOLVANE_BIN_DIR") + "/tolvane_inference_worker"; }
inline std::string fixture(const std::string& name) { return envOr("WORKER_FIXTURES_DIR") + "/" + name; }
inline std::string ocrModel(const std::string& name) {
  return envOr("TOLVANE_DEPS_DIR") + "/ocr-models-1.4.2/package/assets/" + name;
}

// A cgroup job with a CPU-rate policy, removed again when the test ends.
class TestJob {
 public:
  static std::optional<TestJob> make(std::uint32_t flags, std::uint32_t rate, std::string* why) {
    static int serial = 0;
    const auto leaf = "Orlisk.CpuGuard.test." + std::to_string(::getpid()) + "." + std::to_string(++serial);
    std::optional<platform::system::CpuCapJob> job;
    if (const auto r = platform::system::CpuCapJob::create(leaf, job); !r.ok()) {
      *why = "no writable cgroup for a CPU job (errno " + std::to_string(r.error) + ")";
      return std::nullopt;
    }
    if (const auto r = job->setCpuRate({flags, rate}); !r.ok()) {
      *why = "cannot set the job's CPU rate (errno " + std::to_string(r.error) + ")";
      job->destroy();
      return std::nullopt;
    }
    return TestJob(std::move(*job));
  }
  TestJob(TestJob&& other) noexcept : job_(std::move(other.job_)) { other.job_.reset(); }
  TestJob& operator=(TestJob&& other) noexcept {
    if (this != &other) {
      if (job_) job_->destroy();
      job_ = std::move(other.job_);
      other.job_.reset();
    }
    return *this;
  }
  ~TestJob() {
    if (job_) job_->destroy();
  }
  platform::system::CpuCapJob& job() { return *job_; }
  const std::string& name() const { return job_->name(); }

 private:
  explicit TestJob(platform::system::CpuCapJob job) : job_(std::move(job)) {}
  std::optional<platform::system::CpuCapJob> job_;
};

struct WorkerOptions {
  std::optional<std::string> jobVariable;        // QUORVEL_CPU_GUARD_JOB_NAME, unset when absent
  platform::system::CpuCapJob* joinJob = nullptr;  // the child joins this job before it starts
};

// The real worker program with its standard input and output on pipes.
class WorkerProcess {
 public:
  explicit WorkerProcess(const WorkerOptions& options = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
      if (options.joinJob && !options.joinJob->assignProcess(::getpid()).ok()) ::_exit(91);
      if (options.jobVariable) {
        ::setenv("QUORVEL_CPU_GUARD_JOB_NAME", options.jobVariable->c_str(), 1);
      } else {
        ::unsetenv("QUORVEL_CPU_GUARD_JOB_NAME");
      }
      const auto program = workerProgram();
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(92);
    }
    ::close(in[0]);
    ::close(out[1]);
    toWorker_ = in[1];
    fromWorker_ = out[0];
  }
  ~WorkerProcess() {
    closeInput();
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (fromWorker_ >= 0) ::close(fromWorker_);
  }

  void send(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      const auto n = ::write(toWorker_, text.data() + at, text.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void sendLine(const Json& request) { send(request.dump() + "\n"); }
  void closeInput() {
    if (toWorker_ >= 0) ::close(toWorker_);
    toWorker_ = -1;
  }

  // One raw line with its CRLF, or empty at end of output.
  std::string readRawLine() {
    std::string line;
    for (;;) {
      const auto at = buffer_.find('\n');
      if (at != std::string::npos) {
        line = buffer_.substr(0, at + 1);
        buffer_.erase(0, at + 1);
        return line;
      }
      char chunk[65536];
      const auto n = ::read(fromWorker_, chunk, sizeof chunk);
      if (n <= 0) {
        line.swap(buffer_);
        return line;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  Json readJson() {
    const auto line = readRawLine();
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() >= 2 ? line.size() - 2 : 0), "\r\n") << "every line ends with CRLF";
    return Json::parse(line, nullptr, false);
  }
  Json request(const Json& line) {
    sendLine(line);
    return readJson();
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int toWorker_ = -1;
  int fromWorker_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

}  // namespace worker::testing
