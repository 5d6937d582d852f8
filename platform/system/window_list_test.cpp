#include "platform/system/window_list.h"

#include "platform/system/gui_test_support.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform::system {
namespace {

TEST(WindowListTest, SeesAQtWindowAndActivatesIt) {
  app();
  QRasterWindow first;
  first.setTitle("Tolvane list test one");
  first.setGeometry(100, 100, 300, 200);
  QRasterWindow second;
  second.setTitle("Tolvane list test two");
  second.setGeometry(500, 100, 300, 200);
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

  WindowList list;
  ASSERT_TRUE(list.isValid());
  const auto firstId = static_cast<WindowList::WindowId>(first.winId());
  const auto secondId = static_cast<WindowList::WindowId>(second.winId());
  ASSERT_TRUE(waitFor([&] { return list.clientWindows().contains(firstId) && list.clientWindows().contains(secondId); }));
  EXPECT_EQ(list.title(firstId), "Tolvane list test one");
  EXPECT_EQ(list.processId(firstId), ::getpid());
  EXPECT_EQ(list.geometry(firstId).size(), QSize(300, 200));

  for (const auto id : {firstId, secondId}) {
    ASSERT_TRUE(list.activateWindow(id));
    EXPECT_TRUE(waitFor([&] { return list.activeWindow() == id; })) << "window " << id;
  }
  EXPECT_TRUE(waitFor([&] { return second.isActive(); }));
  EXPECT_TRUE(list.title(0xFFFFFF).isEmpty());
  EXPECT_TRUE(list.geometry(0xFFFFFF).isEmpty());
}

TEST(WindowListTest, RestacksAWindowBelowAnother) {
  app();
  QRasterWindow lower;
  lower.setTitle("Tolvane stack test lower");
  lower.setGeometry(150, 150, 300, 200);
  QRasterWindow upper;
  upper.setTitle("Tolvane stack test upper");
  upper.setGeometry(250, 200, 300, 200);
  lower.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lower));
  upper.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&upper));

  WindowList list;
  const auto lowerId = static_cast<WindowList::WindowId>(lower.winId());
  const auto upperId = static_cast<WindowList::WindowId>(upper.winId());
  const auto below = [&](WindowList::WindowId a, WindowList::WindowId b) {
    const auto order = list.stackingOrder();
    return order.contains(a) && order.contains(b) && order.indexOf(a) < order.indexOf(b);
  };
  ASSERT_TRUE(waitFor([&] { return below(lowerId, upperId); }));
  QString error;
  ASSERT_TRUE(list.restackBelow(upperId, lowerId, &error)) << error.toStdString();
  EXPECT_TRUE(waitFor([&] { return below(upperId, lowerId); }));
}

}  // namespace
}  // namespace platform::system
