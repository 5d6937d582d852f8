#include "host/tray_popup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "host/tray_menu_model.h"

namespace host {
namespace {

void processEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Outside a running loop (as here) deferred deletes wait for an explicit send.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Showing the menu returns while it is open (no loop of its own); the choice comes later from
// the program's loop, after the key that made it.
TEST(TrayPopupTest, ShowReturnsAtOnceAndTheChoiceArrivesFromTheLoop) {
  struct Case {
    std::vector<Qt::Key> keys;
    int command;
  };
  const Case cases[] = {
      {{Qt::Key_Down, Qt::Key_Return}, kTrayCommandCapture},
      {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Space}, kTrayCommandSettings},
      {{Qt::Key_Escape}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QWidget owner;
    std::optional<int> chosen;
    ASSERT_TRUE(TrayPopup::showTrayPopupMenu(QPoint(400, 400), TrayMenuLook{}, &owner,
                                             [&chosen](int command) { chosen = command; }));
    ASSERT_TRUE(TrayPopup::isOpen());
    QPointer<TrayPopup> menu = TrayPopup::openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(chosen);
    // One menu at a time.
    EXPECT_FALSE(TrayPopup::showTrayPopupMenu(QPoint(400, 400), TrayMenuLook{}, &owner, [](int) {}));

    for (Qt::Key key : c.keys) QTest::keyClick(menu, key);
    EXPECT_FALSE(TrayPopup::isOpen());
    EXPECT_FALSE(chosen) << "the choice must not be handled inside the key event";
    processEventsUntil([&] { return chosen.has_value() && menu.isNull(); });
    EXPECT_EQ(chosen, c.command);
    EXPECT_TRUE(menu.isNull()) << "the closed menu is deleted";
  }
}

TEST(TrayPopupTest, MenuGoesWithItsOwnerWithoutACall) {
  auto owner = std::make_unique<QWidget>();
  bool called = false;
  ASSERT_TRUE(
      TrayPopup::showTrayPopupMenu(QPoint(10, 10), TrayMenuLook{}, owner.get(), [&called](int) { called = true; }));
  QPointer<TrayPopup> menu = TrayPopup::openMenu();
  owner.reset();
  EXPECT_TRUE(menu.isNull());
  EXPECT_FALSE(TrayPopup::isOpen());
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace host
