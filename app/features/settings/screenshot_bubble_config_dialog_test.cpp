#include "app/features/settings/screenshot_bubble_config_dialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "app/features/settings/long_press_reorder.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/screenshot_bubble_appearance_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_page_select.h"

namespace app {
namespace {

using testing::PageWindow;
using A = ScreenshotBubbleAction;


QStringList entriesOf(SettingsPageSelect* select) {
  // The values the select offers: read back through its menu items' keys.
  QStringList values;
  for (A a : ScreenshotBubbleActionDetails::all()) {
    const QString name = ScreenshotBubbleActionDetails::name(a);
    select->setValue(name);
    if (select->currentEntry()) values << name;
  }
  return values;
}

ScreenshotBubbleConfig configWith(QList<ScreenshotBubbleShortcut> shortcuts) {
  return ScreenshotBubbleConfig().copyWith({.shortcuts = shortcuts});
}

class BubbleDialogTest : public ::testing::Test {
 protected:
  testing::ControllerFixture fixture;
  PageWindow window{new QWidget, {700, 820}};
};

TEST_F(BubbleDialogTest, TheActionListsFollowTheSlotAndPrimaryRules) {
  const ScreenshotBubbleConfig config =
      configWith({{A::capture, true}, {A::selectImage, true}, {A::translation, false}, {A::history, true}});
  ScreenshotBubbleConfigDialog dialog(config);
  EXPECT_FALSE(entriesOf(dialog.primaryDropdown()).contains("selectImage"));
  EXPECT_EQ(dialog.usedByOtherSlots(0), (QSet<A>{A::selectImage, A::translation, A::history}));
  // Slot 0 offers its own action and every free one; selectImage is held by slot 1.
  SettingsPageSelect* first = screenshotBubbleActionDropdown(A::capture, true, dialog.usedByOtherSlots(0), {});
  const QStringList firstOffers = entriesOf(first);
  EXPECT_TRUE(firstOffers.contains("capture"));
  EXPECT_FALSE(firstOffers.contains("selectImage"));
  EXPECT_FALSE(firstOffers.contains("history"));
  delete first;
  // Choosing a free action frees the old one for the other slots.
  dialog.setSlotAction(1, A::aiChat);
  EXPECT_FALSE(dialog.usedByOtherSlots(0).contains(A::selectImage));
  // The primary action may equal a slot's action.
  dialog.setPrimaryAction(A::history);
  EXPECT_EQ(dialog.result().primaryAction(), A::history);
  EXPECT_EQ(dialog.result().shortcuts()[3].action, A::history);
}

TEST_F(BubbleDialogTest, ReorderMovesTheSlotWithItsStateAndUntickingEmptiesThePreview) {
  const ScreenshotBubbleConfig config =
      configWith({{A::capture, true}, {A::translation, false}, {A::aiChat, true}, {A::history, true}});
  ScreenshotBubbleConfigDialog dialog(config);
  dialog.reorder(0, 3);
  QList<A> order;
  const ScreenshotBubbleConfig reordered = dialog.result();
  for (const ScreenshotBubbleShortcut& s : reordered.shortcuts()) order << s.action;
  EXPECT_EQ(order, (QList<A>{A::translation, A::aiChat, A::history, A::capture}));
  EXPECT_TRUE(dialog.result().shortcuts()[3].enabled);
  EXPECT_FALSE(dialog.result().shortcuts()[0].enabled);
  for (int i = 0; i < 4; ++i) dialog.setSlotEnabled(i, false);
  EXPECT_EQ(dialog.preview()->cellCount(), 2);  // restore and close only
}

TEST_F(BubbleDialogTest, ALongPressDragsASlotToAnotherPlace) {
  auto* dialog = new ScreenshotBubbleConfigDialog(
      configWith({{A::capture, true}, {A::translation, false}, {A::aiChat, true}, {A::history, true}}));
  PageWindow page(dialog, {700, 820});
  PageWindow::settle();
  const auto order = [&] {
    QList<A> actions;
    const ScreenshotBubbleConfig current = dialog->result();
    for (const ScreenshotBubbleShortcut& s : current.shortcuts()) actions << s.action;
    return actions;
  };
  const QList<A> opening = order();
  // Moving before the long press ends it: no drag, no reorder.
  SettingsPageSelect* first = dialog->slotDropdown(0);
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::mouseMove(first, QPoint(40, 60));
  QTest::qWait(LongPressReorder::kLongPressMs + 100);  // past the long press, which the move ended
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(40, 60));
  PageWindow::settle();
  EXPECT_EQ(order(), opening);

  // Held, then dragged below the last row: the first slot becomes the fourth.
  first = dialog->slotDropdown(0);
  const int toBottom = dialog->slotList()->height();
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::qWait(LongPressReorder::kLongPressMs + 100);  // the long press itself
  QTest::mouseMove(first, QPoint(40, 10 + toBottom));
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(40, 10 + toBottom));
  PageWindow::settle();
  EXPECT_EQ(order(), (QList<A>{A::translation, A::aiChat, A::history, A::capture}));
  EXPECT_TRUE(dialog->result().shortcuts()[3].enabled);
  EXPECT_TRUE(AppModalRoute::openRoutes(dialog).isEmpty()) << "the drop must not open the slot's list";

  // Dropped where it was lifted: nothing changes.
  SettingsPageSelect* second = dialog->slotDropdown(1);
  QTest::mousePress(second, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::qWait(LongPressReorder::kLongPressMs + 100);  // the long press itself
  QTest::mouseMove(second, QPoint(40, 14));
  QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(40, 14));
  PageWindow::settle();
  EXPECT_EQ(order(), (QList<A>{A::translation, A::aiChat, A::history, A::capture}));
}

TEST_F(BubbleDialogTest, CancelWritesNothingAndSaveStoresTheWholeConfiguration) {
  auto* row = new ScreenshotBubbleSetting(fixture.controller);
  PageWindow page(row, {700, 820});
  const QString before = fixture.store.getString("settings.screenshotBubbleConfig").value_or(QString());
  testing::click(row->customizeButton());
  PageWindow::settle();
  ASSERT_FALSE(AppModalRoute::openRoutes(row).isEmpty());
  AppModalRoute::openRoutes(row).last()->close();  // barrier, Escape or close button
  PageWindow::settle();
  EXPECT_EQ(fixture.store.getString("settings.screenshotBubbleConfig").value_or(QString()), before);

  testing::click(row->customizeButton());
  PageWindow::settle();
  AppDialogButton* save = nullptr;
  for (AppDialogButton* b : page.window->findChildren<AppDialogButton*>())
    if (b->label() == "保存" && b->isVisible()) save = b;
  ASSERT_NE(save, nullptr);
  testing::click(save);
  (void)QTest::qWaitFor([&] { return fixture.store.getString("settings.screenshotBubbleConfig").has_value(); }, 3000);
  EXPECT_EQ(fixture.store.getString("settings.screenshotBubbleConfig"), ScreenshotBubbleConfig().encode());

  testing::click(row->bubbleSwitch());
  (void)QTest::qWaitFor([&] { return !fixture.controller.state().screenshotBubble; }, 3000);
  EXPECT_FALSE(row->bubbleSwitch()->value());
}

// A stored image removed in the chooser is deleted only once the configuration is saved.
TEST_F(BubbleDialogTest, RemovedStoredImagesAreDeletedOnlyAfterTheConfigurationIsSaved) {
  QTemporaryDir support;
  ScreenshotBubbleImageStore store(support.path());
  for (bool saveConfig : {false, true}) {
    const QString image = store.save("png");
    const ScreenshotBubbleAppearance appearance =
        ScreenshotBubbleAppearance().copyWith({.customImagePaths = QStringList{image}});
    common::waitForTask(
        fixture.controller.setScreenshotBubbleConfig(ScreenshotBubbleConfig().copyWith({.appearance = appearance})));
    auto* row = new ScreenshotBubbleSetting(fixture.controller, {&store, {}});
    PageWindow page(row, {700, 820});
    testing::click(row->customizeButton());
    PageWindow::settle();
    auto* config = page.window->findChild<ScreenshotBubbleConfigDialog*>();
    ASSERT_NE(config, nullptr);
    config->editAppearance();
    PageWindow::settle();
    auto* chooser = page.window->findChild<ScreenshotBubbleAppearanceDialog*>();
    ASSERT_NE(chooser, nullptr);
    chooser->removeImage(image);
    chooser->save();
    (void)QTest::qWaitFor([&] { return !config->pendingRemovals().isEmpty(); }, 2000);
    EXPECT_TRUE(QFile::exists(image));
    if (saveConfig) {
      AppModalRoute::closeWith(config, QVariant::fromValue(config->result()));
      (void)QTest::qWaitFor([&] { return !QFile::exists(image); }, 3000);
      EXPECT_FALSE(QFile::exists(image));
      EXPECT_TRUE(fixture.controller.state().screenshotBubbleConfig.appearance().customImagePaths().isEmpty());
    } else {
      AppModalRoute::closeWith(config);
      PageWindow::settle();
      EXPECT_TRUE(QFile::exists(image));
    }
  }
}

}  // namespace
}  // namespace app
