#include "app/features/settings/settings_menu_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/features/settings/page_test_support.h"

namespace app {
namespace {

TEST(SettingsMenuPageTest, NineEntriesInTwoCardsAndTheirTargets) {
  testing::testApp();
  int historyShown = 0;
  QStringList navigated;
  auto* page = new SettingsMenuPage(nullptr, [&] { ++historyShown; });
  testing::PageWindow window(page, {480, 760});
  window.window.env->setNavigator([&](const QString& path) { navigated << path; });
  ASSERT_EQ(page->cards().size(), 2);
  EXPECT_EQ(page->cards()[0]->tiles().size(), 7);
  EXPECT_EQ(page->cards()[1]->tiles().size(), 2);
  QStringList labels;
  for (MenuTile* tile : page->tiles()) labels << tile->item().label;
  EXPECT_EQ(labels, (QStringList{"外观与主题", "通用设置", "快捷键设置", "本地模型", "云端模型", "模型能力", "历史记录",
                                 "账户", "关于"}));
  for (MenuTile* tile : page->tiles()) testing::click(tile);
  EXPECT_EQ(navigated, (QStringList{"/settings/appearance", "/settings/general", "/settings/shortcuts",
                                    "/settings/engines", "/settings/ai", "/settings/capabilities", "/account",
                                    "/about"}));
  EXPECT_EQ(historyShown, 1);  // the history entry shows the tool window and does not navigate
}

// Tab walks the rows with a visible ring in the focus colour on the focused one only; a row that
// took the focus without the keyboard shows none.
TEST(SettingsMenuPageTest, TabShowsAFocusRingOnTheFocusedRow) {
  testing::testApp();
  auto* page = new SettingsMenuPage(nullptr, [] {});
  testing::PageWindow window(page, {480, 760});
  window.window.get()->activateWindow();
  const auto ringPixels = [&](MenuTile* tile) {
    const QImage shot = tile->grab().toImage();
    const QColor focus = QColor::fromRgba(colorsOf(tile).border.focus);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) count += testing::near(shot.pixelColor(x, y), focus, 24);
    return count;
  };
  const QList<MenuTile*> tiles = page->tiles();
  tiles[0]->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->hasFocus(); }, 1000));
  EXPECT_LT(ringPixels(tiles[0]), 100) << "a ring without the keyboard";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[i]->hasFocus(); }, 1000)) << i;
    EXPECT_GT(ringPixels(tiles[i]), 400) << "no ring on row " << i;
    EXPECT_LT(ringPixels(tiles[i + 1]), 100) << "a ring on an unfocused row";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

}  // namespace
}  // namespace app
