#pragma once

#include <chrono>
#include <functional>

#include <QEventLoop>
#include <QTimer>

namespace common::testing {

// Runs the event loop until done() holds or limit passes, checking every 5 ms. For tests and
// command-line tools only: never block the GUI thread with it.
inline void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
}

}  // namespace common::testing
