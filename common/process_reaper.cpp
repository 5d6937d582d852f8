#include "common/process_reaper.h"

namespace common {

void reapWithoutWaiting(std::unique_ptr<QProcess> process) {
  if (!process || process->state() == QProcess::NotRunning) return;
  // Deleting a running QProcess would block until it ends.
  QProcess* running = process.release();
  QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
  running->kill();
}

}  // namespace common
