#include "platform/system/tray_host_watcher.h"

#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/system/gui_test_support.h"
#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

// What a starting tray host broadcasts once it owns `selection` (the owner window is made up:
// taking the real selection would take the tray from the test display's tray host).
void announceTrayHost(const XConnection& x, const QByteArray& selection) {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = x.root();
  event.type = x.atom("MANAGER");
  event.data.data32[0] = XCB_CURRENT_TIME;
  event.data.data32[1] = x.atom(selection.constData());
  event.data.data32[2] = 0x1234567;
  xcb_send_event(x.get(), 0, x.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
  xcb_flush(x.get());
}

TEST(TrayHostWatcherTest, SignalsOnlyATrayHostOfItsOwnScreen) {
  app();
  TrayHostWatcher watcher;
  ASSERT_TRUE(watcher.isWatching());
  QSignalSpy appeared(&watcher, &TrayHostWatcher::trayHostAppeared);
  XConnection sender;
  ASSERT_TRUE(sender.isValid());

  announceTrayHost(sender, TrayHostWatcher::traySelectionName(sender.screenNumber() + 7));
  QTest::qWait(300);  // an announcement taken would be seen by now
  EXPECT_EQ(appeared.count(), 0);

  announceTrayHost(sender, TrayHostWatcher::traySelectionName(sender.screenNumber()));
  EXPECT_TRUE(waitFor([&] { return appeared.count() == 1; }));
  QTest::qWait(200);  // a second report would be seen by now
  EXPECT_EQ(appeared.count(), 1);
}

}  // namespace
}  // namespace platform::system
