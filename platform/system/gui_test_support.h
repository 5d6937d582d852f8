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

// Polls for up to about five seconds.
template <class Condition>
bool waitFor(Condition condition) {
  for (int i = 0; i < 50; ++i) {
    if (condition()) return true;
    QTest::qWait(100);
  }
  return condition();
}

}  // namespace platform::system
