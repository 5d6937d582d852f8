// The capture road as a new user walks it: the hotkey, a drag, the dock's pin and its menu, the
// settings' history row and their colour pipette, in the real program over the two-monitor desktop.
#include "app/main/testing/app_program_fixture.h"

#include "app/features/capture/dock/dock_tile.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace app {
namespace {

class CaptureRoadTest : public CaptureProgramTest {
 protected:
  // The visible windows of the process other than the overlay, by id (not its tray icon).
  static std::map<QString, QRect> windowsBesideOverlay(qint64 pid) {
    std::map<QString, QRect> out;
    for (const QString& id : visibleWindowIds(pid)) {
      const QRect r = geometry(id);
      if (r.size() != QSize(3200, 1200) && r.width() >= 100 && r.height() >= 100) out[id] = r;
    }
    return out;
  }
  // Whether another program could take the keyboard and the pointer now (it gives them back).
  static bool inputFreeForOthers() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* keyboard = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    auto* pointer = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                            XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer &&
                      pointer->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(keyboard);
    std::free(pointer);
    // Given back and done before the next request of the program under test.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return free;
  }
  // The overlay's window: {override-redirect, depth}; {false, 0} when there is none.
  static std::pair<bool, int> overlayWindowKind(qint64 pid) {
    for (const QString& id : visibleWindowIds(pid)) {
      if (geometry(id).size() != QSize(3200, 1200)) continue;
      xcb_connection_t* c = xcb_connect(nullptr, nullptr);
      const auto window = xcb_window_t(id.toUInt());
      auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
      auto* shape = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
      const std::pair<bool, int> kind{attributes && attributes->override_redirect, shape ? shape->depth : 0};
      std::free(attributes);
      std::free(shape);
      xcb_disconnect(c);
      return kind;
    }
    return {false, 0};
  }
  // The pixels of the picture inside an area of a grab that differ from what it shows there.
  static int wrongPicturePixels(const QImage& shot, const QRect& area, QPoint pictureOrigin) {
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        wrong += (shot.pixel(x, y) & 0xFFFFFF) !=
                 (KnownPicture::pixelAt(x - pictureOrigin.x(), y - pictureOrigin.y()) & 0xFFFFFF);
    return wrong;
  }
};

// The pointer's far corner is the desktop's last pixel: a drag from corner to corner selects all of it.
TEST_F(CaptureRoadTest, ADragFromCornerToCornerCopiesTheWholeDesktop) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  dragSelection(QPoint(0, 0), QPoint(3199, 1199));
  xdotool({"key", "Return"});
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return !(copied = clipboardPng()).isNull(); }, 8000)) << program.log().toStdString();
  EXPECT_EQ(copied.size(), QSize(3200, 1200));
  EXPECT_EQ(wrongPicturePixels(copied, kPicture, kPicture.topLeft()), 0) << "the picture at its own place";
}

// No window manager stands between the hotkey and the overlay: the overlay is a window of its own
// that holds the keyboard and the pointer while it is up, and gives them back however it ends.
TEST_F(CaptureRoadTest, TheOverlayHoldsKeyboardAndPointerOnlyWhileItIsUp) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(inputFreeForOthers());
  for (const char* ending : {"Escape", "Return"}) {
    ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
    EXPECT_EQ(overlayWindowKind(pid), std::make_pair(true, 24)) << "an opaque window nobody manages";
    EXPECT_FALSE(inputFreeForOthers()) << "the overlay does not hold the input";
    if (QByteArray(ending) == "Return") dragSelection(QPoint(300, 200), QPoint(700, 500));
    xdotool({"key", ending});
    ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << ending << "\n" << program.log().toStdString();
    EXPECT_TRUE(waitUntil([] { return inputFreeForOthers(); }, 3000)) << "the input stayed held after " << ending;
  }
  EXPECT_TRUE(waitUntil([&] { return !clipboardPng().isNull(); }, 8000)) << "the capture was not confirmed";
}

// A pop-up over the overlay takes the input for itself while it is open: the text field's menu
// (a window of its own), the pinned card's menu, a drag in the dock's configuration. Closed by
// Escape or by a click beside it, it leaves the overlay holding the keyboard and the pointer, and
// its Escape ends only the pop-up.
TEST_F(CaptureRoadTest, TheOverlayKeepsTheInputWhenAPopUpOverItCloses) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  const QPoint from = kPicture.topLeft() + QPoint(40, 30);
  dragSelection(from, from + QPoint(220, 150));
  // The dock's "text", the seventh item, 24 under the selection; a click starts a text box.
  const QPoint textTool(kDockFirstItemLeft + 6 * 56 + 28, from.y() + 150 + 24 + 8 + 31);
  // The selection and the dock under it, where a click shows.
  const QRect dockRow(kDockFirstItemLeft - 8, from.y() - 10, 13 * 56 + 16, textTool.y() + 40 - (from.y() - 10));
  const QRect overlayPart = QRect(from - QPoint(10, 10), QPoint(from.x() + 230, textTool.y() + 40)).united(dockRow);
  clickAndSettle(textTool, overlayPart);
  const QPoint field = from + QPoint(40, 40);
  clickAndSettle(field, overlayPart);
  xdotool({"type", "--delay", "30", "ab"});
  for (const char* closing : {"Escape", "click"}) {
    click(field + QPoint(8, 6), 3);
    ASSERT_TRUE(waitUntil([&] { return !windowsBesideOverlay(pid).empty(); }, 3000))
        << "the text field's menu did not open\n" << program.log().toStdString();
    if (QByteArray(closing) == "Escape") xdotool({"key", "Escape"});
    else click(from + QPoint(200, 20));
    ASSERT_TRUE(waitUntil([&] { return windowsBesideOverlay(pid).empty(); }, 3000)) << "the menu stayed after " << closing;
    // Looked at once after a rest: a probe polled in a loop would take the input the overlay takes back.
    QThread::msleep(200);
    EXPECT_TRUE(overlayShown(pid)) << "the capture ended with the menu's " << closing;
    EXPECT_FALSE(inputFreeForOthers()) << "the overlay lost the input when the menu closed by " << closing;
  }
  // The tool again: marks are selected, and the field gives up the keyboard.
  clickAndSettle(textTool, overlayPart);
  EXPECT_FALSE(inputFreeForOthers()) << "the overlay lost the input";

  // The pinned card's menu lies in the overlay; its Escape closes it, the next one the capture.
  const QImage unpinned = grabDesktop();
  xdotool({"key", "ctrl+p"});
  settledDesktop(overlayPart, unpinned);
  click(from + QPoint(60, 60), 3);
  // The menu's own fill around the click.
  const QRect menuArea(from + QPoint(40, 40), QSize(220, 180));
  const QRgb menuFill = qRgb(0x25, 0x28, 0x2E);
  waitUntil([&] { return countOf(grabDesktop(), menuArea, menuFill) > 2000; }, 5000);
  EXPECT_GT(countOf(grabDesktop(), menuArea, menuFill), 2000) << "the pin's menu did not open";
  xdotool({"key", "Escape"});
  waitUntil([&] { return countOf(grabDesktop(), menuArea, menuFill) < 100; }, 5000);
  EXPECT_LT(countOf(grabDesktop(), menuArea, menuFill), 100) << "the pin's menu stayed after Escape";
  EXPECT_TRUE(overlayShown(pid)) << "Escape in the pin's menu ended the capture";

  // The dock's more button opens its configuration; there a long press drags a tile (a drag
  // takes the pointer for itself until the drop).
  const int dockY = textTool.y();
  const QRect tiles(kDockFirstItemLeft - 8, dockY - 30, 13 * 56 + 16, 60);
  clickAndSettle(QPoint(kDockFirstItemLeft + 12 * 56 + 28, dockY), tiles.adjusted(0, -400, 0, 400));
  // The tiles' row with the pointer away from it, so no hover differs.
  auto tileRow = [&] { return hoverAndSettle(QPoint(1500, 900), tiles).copy(tiles); };
  const QImage before = tileRow();
  const QPoint secondTile(kDockFirstItemLeft + 56 + 28, dockY);
  xdotool({"mousemove", QString::number(secondTile.x()), QString::number(dockY)});
  xdotool({"mousedown", "1"});
  QThread::msleep(DockTile::kLongPressMs + 300);  // the long press itself
  for (int i = 1; i <= 8; ++i) {
    xdotool({"mousemove", QString::number(secondTile.x() + i * 14), QString::number(dockY)});
    QThread::msleep(60);  // pointer pacing: a drag of timed steps, as a hand moves
  }
  xdotool({"mouseup", "1"});
  EXPECT_NE(tileRow(), before) << "the drag moved no tile";
  EXPECT_FALSE(inputFreeForOthers()) << "the overlay lost the input after the drag";
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << "Escape no longer ends the capture\n"
                                                                    << program.log().toStdString();
  EXPECT_TRUE(waitUntil([] { return inputFreeForOthers(); }, 3000)) << "the input stayed held after the capture";
}

// Escape pressed at once after the hotkey, before the overlay is up, ends the capture.
TEST_F(CaptureRoadTest, EscapeRightAfterTheHotkeyCancelsTheCapture) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  const qsizetype captures = program.log().count("[capture] captured: ");
  xdotool({"key", "ctrl+0", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return program.log().count("[capture] captured: ") > captures; }, 5000))
      << "the hotkey started no capture\n" << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << program.log().toStdString();
  // Nothing may come up later: a late overlay would be presented well within this second.
  QThread::msleep(1000);
  EXPECT_FALSE(overlayShown(pid)) << "the overlay came up after the early Escape\n" << program.log().toStdString();
  // The cancel key is the overlay's again: the next capture ends with it as usual.
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << program.log().toStdString();
  EXPECT_EQ(historyRecords(), 0);
}

// Pin, move the card away, its menu's 编辑 and Enter: the copy is what the card shows. The card
// then stays on the desktop after the capture, showing the same pixels, until a double click.
TEST_F(CaptureRoadTest, AMovedPinEditsAndCopiesWhatItShowsAndStaysOnTheDesktop) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  const QPoint from = kPicture.topLeft() + QPoint(60, 50);
  dragSelection(from, from + QPoint(160, 120));
  const QImage unpinned = grabDesktop();
  xdotool({"key", "ctrl+p"});
  settledDesktop(QRect(from, QSize(160, 120)).adjusted(-10, -10, 10, 200), unpinned);
  // Away from the picture, onto the plain desktop.
  const QPoint moved(1200, 500);
  dragSelection(from + QPoint(80, 60), moved + QPoint(80, 60));
  QImage card;
  waitUntil([&] {
    return wrongPicturePixels(card = grabDesktop(), QRect(moved + QPoint(4, 4), QSize(152, 112)), moved - QPoint(60, 50)) < 200;
  }, 5000);
  EXPECT_LT(wrongPicturePixels(card, QRect(moved + QPoint(4, 4), QSize(152, 112)), moved - QPoint(60, 50)), 200)
      << "the moved card shows the pinned region";
  const QRect aroundCard(moved - QPoint(100, 100), QSize(500, 420));
  clickAndSettle(moved + QPoint(40, 40), aroundCard, 3);
  clickAndSettle(moved + QPoint(40, 40) + QPoint(40, 8 + 17), aroundCard);  // 编辑, the first entry
  xdotool({"key", "Return"});
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return (copied = clipboardPng()).size() == QSize(160, 120); }, 5000))
      << copied.width() << "x" << copied.height() << "\n" << program.log().toStdString();
  EXPECT_EQ(wrongPicturePixels(copied, copied.rect(), QPoint(-60, -50)), 0) << "the pinned region, not the desktop under the card";
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000));

  std::optional<std::pair<QString, QRect>> pin;
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& [id, r] : windowsBesideOverlay(pid))
      if (r.size() == QSize(160, 120)) pin = std::make_pair(id, r);
    return pin.has_value();
  }, 3000)) << "no pin on the desktop after the capture";
  EXPECT_EQ(pin->second.topLeft(), moved);
  waitUntil([&] {
    return wrongPicturePixels(grabDesktop(), pin->second.adjusted(4, 4, -4, -4), moved - QPoint(60, 50)) < 200;
  }, 5000);
  EXPECT_LT(wrongPicturePixels(grabDesktop(), pin->second.adjusted(4, 4, -4, -4), moved - QPoint(60, 50)), 200);
  // It stays out of a later capture's frozen desktop.
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(moved - QPoint(20, 20), moved + QPoint(100, 100));
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return (copied = clipboardPng()).size() == QSize(120, 120); }, 5000));
  // Where the pin was, the copy holds the desktop under it, not the pinned pixels.
  const QRect underPin(24, 24, 92, 92);
  EXPECT_GT(wrongPicturePixels(copied, underPin, QPoint(20, 20) - QPoint(60, 50)), underPin.width() * underPin.height() / 2)
      << "the pin was in the frozen desktop";
  ASSERT_TRUE(waitUntil([&] { return windowsBesideOverlay(pid).count(pin->first) == 1; }, 3000)) << "the pin came not back";
  xdotool({"mousemove", QString::number(moved.x() + 50), QString::number(moved.y() + 50)});
  QThread::msleep(150);  // pointer pacing, as in click()
  xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(waitUntil([&] { return windowsBesideOverlay(pid).count(pin->first) == 0; }, 3000)) << "a double click closes it";
}

// The settings' 历史记录 row opens the history window. A capture hides it (it would lie over the
// overlay and take its clicks) and gives it back when it ends.
TEST_F(CaptureRoadTest, TheHistoryRowOpensItsWindowWhichStepsAsideForACapture) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  const QRect main = *mainWindow(pid);
  const std::optional<QPoint> row = menuTile(main, look(AppThemeMode::light), 6);
  ASSERT_TRUE(row);
  click(*row);
  std::optional<QRect> history;
  ASSERT_TRUE(waitUntil([&] { return (history = otherWindow(pid, main)).has_value(); }, 8000))
      << "the history row opened nothing\n" << program.log().toStdString();
  EXPECT_TRUE(mainWindow(pid)) << "the settings stay on the menu";
  settledDesktop(QRect(history->topLeft(), QSize(history->width(), 40)));  // its title strip faded in

  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  waitUntil([&] { return windowsBesideOverlay(pid).empty(); }, 3000);
  EXPECT_TRUE(windowsBesideOverlay(pid).empty()) << "a window of the program lies over the overlay";
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<QRect> shown = mainWindow(pid);
    return shown && otherWindow(pid, *shown).has_value();
  }, 5000))
      << "the history window did not come back";
}

}  // namespace
}  // namespace app
