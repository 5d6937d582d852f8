// A double click on the title bar of a real window under the test display's window manager,
// clicked by xdotool as a person would.
#include "app/shell/title_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "app/shared/widgets/view_environment.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

void doubleClickAt(QPoint global) {
  QProcess xdotool;
  xdotool.start("xdotool", {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
                            "--repeat", "2", "--delay", "80", "1"});
  while (!xdotool.waitForFinished(10)) QCoreApplication::processEvents();
  ASSERT_EQ(xdotool.exitCode(), 0);
}

TEST(TitleBarDisplayTest, DoubleClickMaximisesWithinTheLimitsAndRestores) {
  QWidget window;
  new ViewEnvironment(&window);
  platform::WindowManager manager(&window);
  bool ready = false;
  manager.waitUntilReadyToShow({.size = QSize(480, 700),
                                .center = true,
                                .minimumSize = QSize(480, 600),
                                .maximumSize = QSize(560, 1000),
                                .titleBarHidden = true},
                               [&] {
                                 manager.show();
                                 ready = true;
                               });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready && window.isVisible(); }, 5000));
  auto* bar = new TitleBar(QStringLiteral("Tolvane"), &manager, &window);
  bar->setGeometry(0, 0, window.width(), TitleBar::kHeight);
  bar->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QSize normal = window.size();

  doubleClickAt(bar->mapToGlobal(QPoint(200, 20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.isMaximized(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isMaximizedShown(); }, 1000));
  QTest::qWait(200);  // the window must not grow past its largest size a moment later either
  EXPECT_LE(window.width(), 560);
  EXPECT_LE(window.height(), 1000);
  EXPECT_GE(window.width(), 480);

  bar->setGeometry(0, 0, window.width(), TitleBar::kHeight);
  doubleClickAt(bar->mapToGlobal(QPoint(200, 20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isMaximized(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == normal; }, 2000));
  EXPECT_FALSE(bar->isMaximizedShown());
}

}  // namespace
}  // namespace app
