#include "platform/system/input_synthesis.h"

#include "platform/system/gui_test_support.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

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
