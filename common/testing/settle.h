#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace common::testing {

// Lets queued continuations, preference writes and deferred steps run for `ms` milliseconds.
inline void settle(int ms = 40) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace common::testing
