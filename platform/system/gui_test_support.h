#pragma once

// Shared by the tests of the X facilities: one GUI application per test program and a
// bounded wait for something the X server does asynchronously.

#include <QGuiApplication>
#include <QTest>

namespace platform::system {

inline QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "tolvane_system_test";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QGuiApplication(argc, argv);
  return *instance;
}

// Polls for up to five seconds.
template <class Condition>
bool waitFor(Condition condition) {
  return QTest::qWaitFor(condition, 5000);
}

}  // namespace platform::system
