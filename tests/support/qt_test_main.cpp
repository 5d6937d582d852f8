// GoogleTest's main for tests that need a Qt application object: built once per kind
// (core, gui, widgets) so test files do not each write their own.
#include <gtest/gtest.h>

#include "tests/support/run_all_tests.h"

#if defined(TOLVANE_TEST_QT_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(TOLVANE_TEST_QT_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return tolvane::test::runAllTests();
}
