// Runs on the test display: two monitors, 1920x1200 at the origin and 1280x1024 beside it.
#include "platform/plugins/screen_info/screen_info.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace platform {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "screen_info_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

TEST(ScreenInfo, SeesBothMonitorsOfTheTestDisplay) {
  app();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run inside scripts/test-session";
  ScreenInfo info;
  const QList<Display> displays = info.displays();
  ASSERT_EQ(displays.size(), 2);
  EXPECT_EQ(displays[0].bounds, QRect(0, 0, 1920, 1200));
  EXPECT_EQ(displays[1].bounds, QRect(1920, 0, 1280, 1024));
  EXPECT_TRUE(displays[0].primary);
  EXPECT_FALSE(displays[1].primary);
  EXPECT_NE(displays[0].id, displays[1].id);
  for (const Display& d : displays) {
    EXPECT_TRUE(d.bounds.contains(d.workArea)) << d.id.toStdString();
    EXPECT_FALSE(d.workArea.isEmpty());
    EXPECT_EQ(d.scaleFactor, 1.0);
  }
  EXPECT_EQ(info.primaryDisplay().id, displays[0].id);
}

TEST(ScreenInfo, CursorPositionFollowsThePointer) {
  app();
  ScreenInfo info;
  QProcess::execute("xdotool", {"mousemove", "2100", "300"});
  QTest::qWaitFor([&] { return info.cursorPosition() == QPoint(2100, 300); }, 3000);
  EXPECT_EQ(info.cursorPosition(), QPoint(2100, 300));
}

}  // namespace
}  // namespace platform
