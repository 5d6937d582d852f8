// tolvane_command_reaper PROGRAM [ARGUMENT...]
//
// Runs PROGRAM as its child and ends every descendant before it exits itself: as a child
// subreaper it adopts whatever the command leaves behind, also processes that called setsid or
// forked twice. When the command exits, or a SIGTERM, SIGINT or SIGHUP arrives (the shell tool's
// stop and time-out; the parent's death), every process it adopted is killed and reaped. The exit
// code is the command's, 128 + the signal for a command ended by one, 127 when PROGRAM cannot run.
// Standard input, output and error pass to the command unchanged.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kCannotRun = 127;

// The processes whose parent is this one, read from every /proc/<pid>/stat.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char stat[512];
    const ssize_t size = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (size <= 0) continue;
    stat[size] = '\0';
    // The name in parentheses may hold anything; the fields after its last ')' are "S PPID ...".
    const char* close = std::strrchr(stat, ')');
    char state = 0;
    long parent = 0;
    if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) found.push_back(pid_t(pid));
  }
  ::closedir(proc);
  return found;
}

// Kills every child, reaps it, and goes on with the descendants each one leaves to this process,
// until none is left.
void endDescendants() {
  for (;;) {
    for (const pid_t child : children()) ::kill(child, SIGKILL);
    // An orphan is adopted before its parent can be reaped, so the next round sees it.
    if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) return;
  }
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "tolvane_command_reaper: no program given\n");
    return kCannotRun;
  }
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    std::fprintf(stderr, "tolvane_command_reaper: cannot become a subreaper: %s\n", std::strerror(errno));
    return kCannotRun;
  }
  sigset_t awaited;
  sigemptyset(&awaited);
  for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&awaited, signal);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &awaited, &before);
  // The parent died before the death signal was set up.
  if (::getppid() != parent) return kCannotRun;

  const pid_t command = ::fork();
  if (command < 0) {
    std::fprintf(stderr, "tolvane_command_reaper: cannot start %s: %s\n", argv[1], std::strerror(errno));
    return kCannotRun;
  }
  if (command == 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "tolvane_command_reaper: cannot start %s: %s\n", argv[1], std::strerror(errno));
    ::_exit(kCannotRun);
  }

  int code = kCannotRun;
  for (bool running = true; running;) {
    siginfo_t info{};
    if (::sigwaitinfo(&awaited, &info) < 0) continue;
    if (info.si_signo != SIGCHLD) {
      code = 128 + info.si_signo;
      break;
    }
    // Reaps what has ended; orphans adopted meanwhile are killed once the command is gone.
    int status = 0;
    for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;) {
      if (ended == command) {
        code = exitCodeOf(status);
        running = false;
      }
    }
  }
  endDescendants();
  return code;
}
