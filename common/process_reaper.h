#pragma once

#include <QProcess>

#include <memory>

namespace common {

// Lets a child process go without waiting for it: one still running is killed, and its QProcess is
// deleted once it has finished, from the event loop of the QProcess's thread; one that is not
// running is deleted at once.
void reapWithoutWaiting(std::unique_ptr<QProcess> process);

// The same as a deleter, for a process whose owner may end while it still runs.
struct ReapWithoutWaiting {
  void operator()(QProcess* process) const { reapWithoutWaiting(std::unique_ptr<QProcess>(process)); }
};
using ReapedProcess = std::unique_ptr<QProcess, ReapWithoutWaiting>;

}  // namespace common
