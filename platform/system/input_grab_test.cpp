#include "platform/system/input_grab.h"

#include "platform/system/gui_test_support.h"
#include "platform/system/input_synthesis.h"

#include <QKeyEvent>
#include <QRasterWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::system {
namespace {

// A window no manager handles, as the capture surface is, counting the keys it receives.
class UnmanagedWindow : public QRasterWindow {
 public:
  UnmanagedWindow() {
    setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    setGeometry(40, 40, 200, 150);
  }
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Another program: whether it could take the keyboard and the pointer now (it gives them back).
class OtherClient {
 public:
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(connection_); }

  bool canGrabKeyboard() {
    auto* reply = xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    sync();  // the ungrab is done before any other client's next request
    return ok;
  }
  bool canGrabPointer() {
    auto* reply = xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    sync();
    return ok;
  }
  // Puts the keyboard focus on the root window, away from every window of the test.
  void focusRoot() {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, root_, XCB_CURRENT_TIME);
    sync();
  }

 private:
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

TEST(InputGrabTest, HoldsKeyboardAndPointerForAnUnmanagedWindowUntilReleasedOrUnmapped) {
  app();
  auto window = std::make_unique<UnmanagedWindow>();
  OtherClient other;
  InputGrab grab;
  const common::Expected<void> unmapped = grab.take(static_cast<std::uint32_t>(window->winId()));
  ASSERT_FALSE(unmapped) << "an unmapped window cannot grab";
  EXPECT_EQ(unmapped.error().code, "inputGrabRefused");
  EXPECT_TRUE(unmapped.error().message.contains(QStringLiteral("not mapped"))) << unmapped.error().message.toStdString();
  EXPECT_FALSE(grab.held());
  EXPECT_TRUE(other.canGrabKeyboard() && other.canGrabPointer()) << "a refused grab leaves nothing held";

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const common::Expected<void> taken = grab.take(static_cast<std::uint32_t>(window->winId()));
  ASSERT_TRUE(taken) << taken.error().message.toStdString();
  EXPECT_TRUE(grab.held());
  EXPECT_FALSE(other.canGrabKeyboard());
  EXPECT_FALSE(other.canGrabPointer());

  // The focus elsewhere, a key still reaches the window that holds the keyboard.
  other.focusRoot();
  InputSynthesis input;
  ASSERT_TRUE(input.keyPress(0x61) && input.keyRelease(0x61));
  EXPECT_TRUE(waitFor([&] { return window->keys == 1; }));

  grab.release();
  EXPECT_FALSE(grab.held());
  EXPECT_TRUE(other.canGrabKeyboard());
  EXPECT_TRUE(other.canGrabPointer());

  // Whatever way the window goes, the server ends the grab with it.
  const common::Expected<void> again = grab.take(static_cast<std::uint32_t>(window->winId()));
  ASSERT_TRUE(again) << again.error().message.toStdString();
  window->hide();
  QGuiApplication::sync();
  EXPECT_TRUE(waitFor([&] { return other.canGrabKeyboard() && other.canGrabPointer(); }));
  grab.release();
}

}  // namespace
}  // namespace platform::system
