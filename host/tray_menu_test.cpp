#include <gtest/gtest.h>

#include <QGuiApplication>

#include "host/tray_menu_model.h"
#include "host/tray_menu_painter.h"
#include "host/tray_theme.h"

namespace host {
namespace {

TEST(TrayMenuMetricsTest, ScalesEachUnitOnItsOwn) {
  struct Case {
    int dpi, popupWidth, popupHeight, rowHeight, listMargin, gap;
  };
  const Case cases[] = {{96, 210, 268, 32, 6, 8}, {144, 315, 402, 48, 9, 12}, {192, 420, 534, 64, 11, 16}};
  for (const Case& c : cases) {
    const TrayMenuMetrics m = trayMenuMetrics(c.dpi);
    EXPECT_EQ(m.popupWidth, c.popupWidth) << c.dpi;
    EXPECT_EQ(m.popupHeight(), c.popupHeight) << c.dpi;
    EXPECT_EQ(m.rowHeight, c.rowHeight) << c.dpi;
    EXPECT_EQ(m.listMargin, c.listMargin) << c.dpi;
    EXPECT_EQ(m.anchorGap, c.gap) << c.dpi;
  }
}

TEST(TrayMenuMetricsTest, HitTestUsesOnlyTheHeight) {
  const TrayMenuMetrics m = trayMenuMetrics(96);
  const std::pair<int, int> cases[] = {{5, -1}, {6, 0}, {37, 0}, {38, 1}, {261, 7}, {262, -1}, {268, -1}};
  for (const auto& [y, row] : cases) {
    EXPECT_EQ(hitTestTrayItem(m, 100, y, 210, 268), row) << y;
  }
  EXPECT_EQ(hitTestTrayItem(m, -1, 50, 210, 268), -1);
  EXPECT_EQ(hitTestTrayItem(m, 0, 50, 210, 268), 1);
}

TEST(TrayPopupStateTest, KeysMoveTheHoverAndChoose) {
  TrayPopupState up;
  up.key(TrayPopupState::Key::Up);
  EXPECT_EQ(up.hover(), 7);
  up.key(TrayPopupState::Key::Down);
  EXPECT_EQ(up.hover(), 0);
  up.key(TrayPopupState::Key::Up);
  EXPECT_EQ(up.hover(), 7);

  TrayPopupState enter;
  enter.key(TrayPopupState::Key::Enter);
  EXPECT_FALSE(enter.done());
  enter.key(TrayPopupState::Key::Down);
  enter.key(TrayPopupState::Key::End);
  enter.key(TrayPopupState::Key::Space);
  EXPECT_TRUE(enter.done());
  EXPECT_EQ(enter.chosen(), kTrayCommandExit);

  TrayPopupState escape;
  escape.key(TrayPopupState::Key::Home);
  escape.key(TrayPopupState::Key::Escape);
  EXPECT_TRUE(escape.done());
  EXPECT_EQ(escape.chosen(), 0);
}

TEST(TrayPopupStateTest, ReleaseMustHitThePressedRow) {
  TrayPopupState moved;
  moved.mouseDown(1);
  moved.mouseUp(2);
  EXPECT_FALSE(moved.done());
  EXPECT_EQ(moved.pressed(), -1);
  moved.mouseDown(4);
  moved.mouseUp(4);
  EXPECT_TRUE(moved.done());
  EXPECT_EQ(moved.chosen(), kTrayCommandStartup);

  TrayPopupState margin;
  margin.mouseDown(-1);
  EXPECT_TRUE(margin.done());
  EXPECT_EQ(margin.chosen(), 0);
}

TEST(TrayThemeTest, AcceptsOnlyNineValidColours) {
  const auto full = [] {
    common::Json map = common::Json::object();
    for (const char* key : {"selectionStart", "selectionEnd", "background", "foreground", "selectedForeground",
                            "switchOn", "switchOff", "knob", "separator"}) {
      map[key] = 0xFF102030;
    }
    return map;
  };
  struct Case {
    const char* name;
    common::Json knob;
    bool ok;
  };
  const Case cases[] = {{"max", common::Json(4294967295ull), true},
                        {"int32", common::Json(static_cast<std::int32_t>(0x00ABCDEF)), true},
                        {"negative", common::Json(-1), false},
                        {"too large", common::Json(4294967296ull), false},
                        {"double", common::Json(3.0), false},
                        {"text", common::Json("0xFFFFFFFF"), false}};
  for (const Case& c : cases) {
    common::Json map = full();
    map["knob"] = c.knob;
    TrayTheme theme;
    EXPECT_EQ(readTrayTheme(map, theme), c.ok) << c.name;
    EXPECT_EQ(theme == TrayTheme{}, !c.ok) << c.name;
  }
  common::Json missing = full();
  missing.erase("separator");
  TrayTheme theme;
  EXPECT_FALSE(readTrayTheme(missing, theme));
  EXPECT_FALSE(readTrayTheme(common::Json(5), theme));

  ASSERT_TRUE(readTrayTheme(full(), theme));
  EXPECT_EQ(theme.knob, qRgb(0x10, 0x20, 0x30));  // alpha dropped
}

class TrayPainterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tray_menu_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt tears its devices down before static destructors would run.
    new QGuiApplication(argc, argv);
  }
};

TEST_F(TrayPainterTest, PaintsTheWholePopupWithRoundedCorners) {
  for (const int dpi : {96, 144}) {
    TrayMenuLook look;
    look.metrics = trayMenuMetrics(dpi);
    TrayPopupState state;
    state.key(TrayPopupState::Key::Down);  // row 0 hovered
    const QImage image = paintTrayPopup(look, state);
    ASSERT_EQ(image.size(), QSize(look.metrics.popupWidth, look.metrics.popupHeight())) << dpi;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corner must be transparent at " << dpi;
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    // The hover fill sits inside row 0, between the selection colours; other rows stay background.
    const int rowMiddle = look.metrics.listMargin + look.metrics.rowHeight / 2;
    const QRgb hovered = image.pixel(image.width() - look.metrics.scale(30), rowMiddle);
    EXPECT_GE(qBlue(hovered), 0xF6) << dpi;
    EXPECT_LE(qRed(hovered), 0x4A) << dpi;
    const QRgb plain = image.pixel(image.width() - look.metrics.scale(30), rowMiddle + 2 * look.metrics.rowHeight);
    EXPECT_EQ(plain, qRgb(0xFF, 0xFF, 0xFF)) << dpi;
  }
}

TEST_F(TrayPainterTest, SwitchTrackFollowsItsState) {
  TrayMenuLook look;
  look.metrics = trayMenuMetrics(96);
  look.startupChecked = true;
  const QImage image = paintTrayPopup(look, TrayPopupState{});
  const int right = look.metrics.popupWidth - look.metrics.rowSideMargin - 10;
  const int y = [&](int row) { return look.metrics.listMargin + row * look.metrics.rowHeight + 16; }(4);
  // On: the track's left end shows the on colour (the knob sits on the right).
  EXPECT_EQ(image.pixel(right - 28, y), look.theme.switchOn);
  const int bubbleY = look.metrics.listMargin + 3 * look.metrics.rowHeight + 16;
  EXPECT_EQ(image.pixel(right - 4, bubbleY), look.theme.switchOff);
}

TEST(TrayHotkeyLabelTest, ReadsAsTheShortcutPageShowsIt) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {Case{"CTRL+0", "Ctrl+0"}, Case{"CTRL+SHIFT+A", "Ctrl+Shift+A"}, Case{"ALT+F1", "Alt+F1"},
                        Case{"WIN+PRINTSCREEN", "Win+PrintScreen"}, Case{"CTRL+NUMPADC1", "Ctrl+Num1"},
                        Case{"SHIFT+LEFT", "Shift+←"}, Case{"", ""}}) {
    EXPECT_EQ(trayHotkeyLabel(QString::fromUtf8(c.text)).toStdString(), c.shown) << c.text;
  }
}

// The capture row ends in the hotkey in force, and in nothing when there is none.
TEST_F(TrayPainterTest, TheCaptureRowShowsTheHotkeyInForce) {
  TrayMenuLook look;
  look.metrics = trayMenuMetrics(96);
  const QRect end(look.metrics.popupWidth - 70, look.metrics.listMargin + 4, 52, look.metrics.rowHeight - 8);
  const auto inked = [&](const QImage& image, int rowOffset) {
    int count = 0;
    for (int y = end.top(); y <= end.bottom(); ++y)
      for (int x = end.left(); x <= end.right(); ++x)
        if (image.pixel(x, y + rowOffset) != qRgb(0xFF, 0xFF, 0xFF)) ++count;
    return count;
  };
  EXPECT_EQ(inked(paintTrayPopup(look, TrayPopupState{}), 0), 0);
  look.captureHotkey = QStringLiteral("Ctrl+0");
  const QImage shown = paintTrayPopup(look, TrayPopupState{});
  EXPECT_GT(inked(shown, 0), 20) << "no hotkey at the capture row's end";
  EXPECT_EQ(inked(shown, look.metrics.rowHeight), 0) << "only the capture row has one";
}

}  // namespace
}  // namespace host
