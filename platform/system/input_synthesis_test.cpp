#include "platform/system/input_synthesis.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "input_synthesis_test";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QGuiApplication(argc, argv);
  return *instance;
}

template <class Condition>
bool waitFor(Condition condition) {
  for (int i = 0; i < 50; ++i) {
    if (condition()) return true;
    QTest::qWait(100);
  }
  return condition();
}

TEST(InputSynthesisTest, MovesThePointerAndTypes) {
  app();
  InputSynthesis input;
  ASSERT_TRUE(input.isValid());
  for (const QPoint target : {QPoint(321, 234), QPoint(2500, 700)}) {
    QString error;
    ASSERT_TRUE(input.movePointer(target, &error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return QCursor::pos() == target; })) << target.x() << "," << target.y();
  }
  QString error;
  EXPECT_FALSE(input.keyPress(0x1000000 + 0x10FFFF, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(input.click(0, &error));
}

}  // namespace
}  // namespace platform::system
