#include "app/shared/widgets/settings_page_select.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

QList<SettingsPageSelectEntry> lineStyles() {
  return {{"solid", "实线"}, {"dashed", "虚线"}, {"group", "— 分组 —", false}, {"dotted", "点线"}};
}

class SettingsPageSelectTest : public ::testing::Test {
 protected:
  SettingsPageSelectTest() {
    select = new SettingsPageSelect("dashed", lineStyles(), [this](const QString& v) { picks << v; }, window.get());
    select->setGeometry(100, 60, 220, SettingsPageSelect::kFieldHeight);
    select->show();
  }
  // The item of the open menu (closed menus may linger until their deferred deletion).
  QWidget* item(const QString& value) const {
    AppModalRoute* route = menuRoute();
    return route ? route->findChild<QWidget*>(SettingsPageSelect::itemKey(value)) : nullptr;
  }
  AppModalRoute* menuRoute() const {
    const auto routes = AppModalRoute::openRoutes(window.get());
    return routes.isEmpty() ? nullptr : routes.last();
  }

  testing::TestWindow window{{600, 500}};
  SettingsPageSelect* select;
  QStringList picks;
};

TEST_F(SettingsPageSelectTest, PickingAnEntryReportsItsValueOnce) {
  QTest::mouseClick(select, Qt::LeftButton);
  ASSERT_TRUE(select->isMenuOpen());
  ASSERT_NE(item("dotted"), nullptr);
  QTest::mouseClick(item("dotted"), Qt::LeftButton);
  EXPECT_EQ(picks, QStringList{"dotted"});
  EXPECT_FALSE(select->isMenuOpen());
  EXPECT_EQ(menuRoute(), nullptr);
  EXPECT_EQ(select->value(), "dashed");  // the caller sets the value
}

TEST_F(SettingsPageSelectTest, ClosingWithoutAPickCallsNothingAndTheCurrentValueCanBePickedAgain) {
  select->openMenu();
  QTest::keyClick(menuRoute(), Qt::Key_Escape);
  select->openMenu();
  QTest::mouseClick(menuRoute(), Qt::LeftButton, {}, QPoint(580, 480));  // outside the menu
  EXPECT_TRUE(picks.isEmpty());
  select->openMenu();
  QTest::mouseClick(item("dashed"), Qt::LeftButton);
  EXPECT_EQ(picks, QStringList{"dashed"});
}

TEST_F(SettingsPageSelectTest, DisabledEntriesAreGreyAndCannotBePicked) {
  const QFuture<void> closed = select->openMenu();
  QTest::mouseClick(item("group"), Qt::LeftButton);
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_FALSE(closed.isFinished());
  const QImage shot = item("group")->grab().toImage();
  bool grey = false;
  for (int x = 0; x < shot.width() && !grey; ++x)
    for (int y = 0; y < shot.height() && !grey; ++y) grey = testing::near(shot.pixelColor(x, y), QColor::fromRgba(colorsOf(select).text.hint), 8);
  EXPECT_TRUE(grey);
}

TEST_F(SettingsPageSelectTest, MenuHangsEightPixelsUnderTheFieldExactlyAsWide) {
  select->openMenu();
  QWidget* menu = menuRoute()->content();
  const QRect field(select->mapTo(window.get(), QPoint(0, 0)), select->size());
  const QRect placed(menu->mapTo(window.get(), QPoint(0, 0)), menu->size());
  EXPECT_EQ(placed.left(), field.left());
  EXPECT_EQ(placed.width(), field.width());
  EXPECT_EQ(placed.top(), field.bottom() + 1 + 8);
  EXPECT_EQ(item("solid")->height(), 34);
  EXPECT_EQ(item("solid")->objectName(), "settings-page-select-solid");
}

TEST_F(SettingsPageSelectTest, CurrentEntryIsInTheAccentColour) {
  select->openMenu();
  const QColor accent = QColor::fromRgba(controlsOf(select).accent);
  auto hasColour = [](QWidget* w, const QColor& c) {
    const QImage shot = w->grab().toImage();
    for (int x = 0; x < shot.width(); ++x)
      for (int y = 0; y < shot.height(); ++y)
        if (testing::near(shot.pixelColor(x, y), c, 10)) return true;
    return false;
  };
  EXPECT_TRUE(hasColour(item("dashed"), accent));
  EXPECT_FALSE(hasColour(item("solid"), accent));
}

TEST_F(SettingsPageSelectTest, UnknownValueShowsItselfRaw) {
  select->setValue("wavy");
  EXPECT_EQ(select->fieldLabel(), "wavy");
  EXPECT_EQ(select->currentEntry(), nullptr);
}

TEST_F(SettingsPageSelectTest, TwoEntriesWithOneValueShowTheFirstLabel) {
  select->setEntries({{"x", "第一个"}, {"x", "第二个"}});
  select->setValue("x");
  EXPECT_EQ(select->fieldLabel(), "第一个");
}

TEST_F(SettingsPageSelectTest, LongListsScrollInsideTwoHundredEightyPixels) {
  QList<SettingsPageSelectEntry> many;
  for (int i = 0; i < 30; ++i) many << SettingsPageSelectEntry{QString::number(i), QStringLiteral("选项 %1").arg(i)};
  select->setEntries(many);
  select->setValue("25");
  select->openMenu();
  QWidget* menu = menuRoute()->content();
  EXPECT_EQ(menu->height(), 280);
  auto* scroll = menu->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);  // scrolled to the current entry
  const QRect visible = scroll->viewport()->rect();
  const QRect current(item("25")->mapTo(scroll->viewport(), QPoint(0, 0)), item("25")->size());
  EXPECT_TRUE(visible.contains(current));
}

TEST_F(SettingsPageSelectTest, AMenuThatWouldLeaveTheWindowMovesBackInside) {
  QList<SettingsPageSelectEntry> many;
  for (int i = 0; i < 12; ++i) many << SettingsPageSelectEntry{QString::number(i), QString::number(i)};
  select->setEntries(many);
  select->move(100, 400);
  select->openMenu();
  QWidget* menu = menuRoute()->content();
  EXPECT_LE(menu->mapTo(window.get(), QPoint(0, menu->height())).y(), 500);
}

TEST_F(SettingsPageSelectTest, StretchesInABoundedRowAndShrinksToItsLabelOtherwise) {
  auto* column = new QWidget(window.get());
  auto* vertical = new QVBoxLayout(column);
  auto* bounded = new SettingsPageSelect("solid", lineStyles(), {});
  vertical->addWidget(bounded);
  auto* row = new QWidget;
  auto* horizontal = new QHBoxLayout(row);
  auto* compact = new SettingsPageSelect("solid", lineStyles(), {});
  horizontal->addWidget(compact);
  horizontal->addStretch(1);
  vertical->addWidget(row);
  column->setGeometry(0, 200, 500, 120);
  column->show();
  QApplication::processEvents();
  EXPECT_EQ(bounded->width(), 500 - 2 * vertical->contentsMargins().left());
  EXPECT_EQ(compact->width(), compact->sizeHint().width());
  EXPECT_LT(compact->width(), 120);
}

// A fixed dark field was a black box in the light look: the field follows the look.
TEST_F(SettingsPageSelectTest, FieldTakesTheColoursOfTheLook) {
  for (bool dark : {false, true}) {
    window.setDark(dark);
    const QColor fill = testing::pixelAt(select, QPoint(4, 17));
    EXPECT_TRUE(testing::near(fill, QColor::fromRgba(colorsOf(select).bg.muted), 3)) << dark;
    EXPECT_EQ(qGray(fill.rgb()) > 128, !dark) << "a light field in the light look, a dark one in the dark";
  }
}

}  // namespace
}  // namespace app
