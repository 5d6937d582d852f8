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
    const common::Expected<void> moved = input.movePointer(target);
    ASSERT_TRUE(moved) << moved.error().message.toStdString();
    EXPECT_TRUE(waitFor([&] { return QCursor::pos() == target; })) << target.x() << "," << target.y();
  }
  const common::Expected<void> pressed = input.keyPress(0x1000000 + 0x10FFFF);
  ASSERT_FALSE(pressed);
  EXPECT_EQ(pressed.error().code, "noKeyForKeysym");
  EXPECT_FALSE(pressed.error().message.isEmpty());
  const common::Expected<void> clicked = input.click(0);
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().code, "noSuchButton");
}

}  // namespace
}  // namespace platform::system
