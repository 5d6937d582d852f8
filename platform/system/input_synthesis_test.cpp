#include "platform/system/input_synthesis.h"

#include "platform/system/gui_test_support.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRasterWindow>
#include <QTest>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/system/x_connection.h"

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

class KeyWindow : public QRasterWindow {
 public:
  KeyWindow() {
    resize(200, 120);
    show();
  }
  QString text;

 protected:
  void keyPressEvent(QKeyEvent* event) override { text += event->text(); }
};

// The focus the server holds decides, not what the window manager last said: a key meant for one
// window is not sent once the focus is in another. The events' sender sees the window's frame as
// it stands in the hold, also after the window moved.
TEST(InputSynthesisTest, KeysGoOutOnlyWhileTheFocusIsInTheirWindow) {
  app();
  KeyWindow meant;
  KeyWindow other;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&meant) && QTest::qWaitForWindowExposed(&other));
  InputSynthesis input;
  XConnection x;
  ASSERT_TRUE(x.isValid());
  const auto meantId = static_cast<std::uint32_t>(meant.winId());
  const auto otherId = static_cast<std::uint32_t>(other.winId());
  const auto focusOn = [&](std::uint32_t window) {
    xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(x.get());
    return waitFor([&] {
      auto* reply = xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr);
      const bool there = reply && reply->focus == window;
      std::free(reply);
      return there;
    });
  };
  const auto typeA = [&](QRect) -> common::Expected<void> {
    if (common::Expected<void> pressed = input.keyPress(XK_a); !pressed) return pressed;
    return input.keyRelease(XK_a);
  };

  ASSERT_TRUE(focusOn(otherId));
  bool sent = false;
  const common::Expected<void> refused = input.whileFocusIn(meantId, [&](QRect frame) {
    sent = true;
    return typeA(frame);
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "focusElsewhere");
  EXPECT_FALSE(sent);

  ASSERT_TRUE(focusOn(meantId));
  const common::Expected<void> typed = input.whileFocusIn(meantId, typeA);
  ASSERT_TRUE(typed) << typed.error().message.toStdString();
  EXPECT_TRUE(waitFor([&] { return meant.text == QStringLiteral("a"); })) << meant.text.toStdString();
  EXPECT_TRUE(other.text.isEmpty());

  meant.setPosition(meant.position() + QPoint(37, 23));
  QRect seen;
  ASSERT_TRUE(waitFor([&] {
    (void)input.whileFocusIn(meantId, [&](QRect frame) -> common::Expected<void> {
      seen = frame;
      return {};
    });
    return seen == meant.geometry();
  })) << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
}

}  // namespace
}  // namespace platform::system
