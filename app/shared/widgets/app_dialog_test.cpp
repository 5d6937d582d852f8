#include "app/shared/widgets/app_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using testing::TestWindow;

QWidget* fixedBody(int height) {
  auto* body = new QWidget;
  body->setFixedHeight(height);
  return body;
}

AppConfirmDialog* openConfirm(TestWindow& window, QFuture<bool>& result, bool destructive = false) {
  result = showAppConfirmDialog(window.get(), "删除", "确定要删除这条记录吗？", "删除记录", {.destructive = destructive});
  QApplication::processEvents();
  const auto routes = AppModalRoute::openRoutes(window.get());
  EXPECT_EQ(routes.size(), 1);
  return routes.isEmpty() ? nullptr : qobject_cast<AppConfirmDialog*>(routes.front()->content());
}

enum class CloseBy { escape, barrier, closeButton, cancel, confirm };

struct CloseCase {
  CloseBy by;
  bool expected;
};

class ConfirmCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ConfirmCloseTest, EveryWayOfClosingGivesAnAnswer) {
  TestWindow window;
  QFuture<bool> result;
  AppConfirmDialog* dialog = openConfirm(window, result);
  ASSERT_NE(dialog, nullptr);
  AppModalRoute* route = AppModalRoute::of(dialog);
  ASSERT_FALSE(result.isFinished());
  switch (GetParam().by) {
    case CloseBy::escape: QTest::keyClick(route, Qt::Key_Escape); break;
    case CloseBy::barrier: QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5)); break;
    case CloseBy::closeButton: QTest::mouseClick(dialog->closeButton(), Qt::LeftButton); break;
    case CloseBy::cancel: QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); break;
    case CloseBy::confirm:
      QTest::mouseClick(dialog->confirmButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
      break;
  }
  ASSERT_TRUE(result.isFinished());
  EXPECT_EQ(result.result(), GetParam().expected);
  EXPECT_TRUE(AppModalRoute::openRoutes(window.get()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Confirm, ConfirmCloseTest,
                         ::testing::Values(CloseCase{CloseBy::escape, false}, CloseCase{CloseBy::barrier, false},
                                           CloseCase{CloseBy::closeButton, false}, CloseCase{CloseBy::cancel, false},
                                           CloseCase{CloseBy::confirm, true}));

TEST(AppConfirmDialogTest, EscapeFromAFocusedChildAndAClickInsideTheCard) {
  TestWindow window;
  QFuture<bool> result;
  AppConfirmDialog* dialog = openConfirm(window, result);
  // A click on the card's own surface is not a click outside.
  QTest::mouseClick(AppModalRoute::of(dialog), Qt::LeftButton, {}, dialog->geometry().center());
  EXPECT_FALSE(result.isFinished());
  dialog->cancelButton()->setFocus();
  QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
  ASSERT_TRUE(result.isFinished());
  EXPECT_FALSE(result.result());
}

TEST(AppConfirmDialogTest, KeyboardFocusStaysInsideTheDialog) {
  TestWindow window;
  auto* beneath = new AppDialogButton("下面", [] {}, AppDialogButtonType::secondary, {}, window.get());
  beneath->show();
  beneath->setFocus();
  QFuture<bool> result;
  AppConfirmDialog* dialog = openConfirm(window, result);
  AppModalRoute* route = AppModalRoute::of(dialog);
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(route->isAncestorOf(QApplication::focusWidget())) << i;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(result.isFinished());
  EXPECT_EQ(QApplication::focusWidget(), beneath);  // focus returns to where it was
}

TEST(AppConfirmDialogTest, WithoutAWindowTheAnswerIsNo) {
  testing::testApp();
  const QFuture<bool> result = showAppConfirmDialog(nullptr, "好", "消息", "标题");
  ASSERT_TRUE(result.isFinished());
  EXPECT_FALSE(result.result());
}

TEST(AppConfirmDialogTest, AWindowClosedUnderTheDialogGivesNo) {
  auto window = std::make_unique<TestWindow>();
  QFuture<bool> result;
  openConfirm(*window, result);
  window.reset();
  ASSERT_TRUE(result.isFinished());
  EXPECT_FALSE(result.result());
}

TEST(AppConfirmDialogTest, DestructiveUsesTheRedButtonOtherwiseTheGradient) {
  TestWindow window;
  QFuture<bool> plain, destructive;
  AppConfirmDialog* first = openConfirm(window, plain);
  EXPECT_EQ(first->confirmButton()->type(), AppDialogButtonType::primary);
  EXPECT_EQ(first->cancelButton()->label(), QStringLiteral("取消"));
  EXPECT_NE(first->confirmButton()->findChild<ThemePrimaryButton*>(), nullptr);
  AppModalRoute::of(first)->close();

  AppConfirmDialog* second = openConfirm(window, destructive, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->confirmButton()->type(), AppDialogButtonType::danger);
  QWidget* button = second->confirmButton();
  EXPECT_TRUE(testing::near(testing::pixelAt(button, button->rect().center() + QPoint(0, 14)), QColor(0xEF, 0x44, 0x44)));
}

TEST(AppConfirmDialogTest, CardIsCentredOverADimmedWindowAndBlocksTheContentBeneath) {
  TestWindow window;
  int clicks = 0;
  auto* beneath = new AppDialogButton("下面", [&] { ++clicks; }, AppDialogButtonType::secondary, {}, window.get());
  beneath->setGeometry(0, 0, 120, 44);
  beneath->show();
  QFuture<bool> result;
  AppConfirmDialog* dialog = openConfirm(window, result);
  EXPECT_EQ(dialog->width(), 440);
  EXPECT_EQ(dialog->geometry().center().x(), 400 - 1);
  // The barrier is black at 50 %: the light page under it shows at half its brightness.
  const QColor page = testing::pixelAt(window.get(), QPoint(2, 590));
  const QColor under = QColor::fromRgba(colorsOf(window.get()).bg.page);
  EXPECT_NEAR(page.red(), under.red() / 2, 3);
  // Clicks there land on the barrier, which sits above the content.
  EXPECT_EQ(AppModalRoute::of(window->childAt(QPoint(60, 22))), AppModalRoute::of(dialog));
  EXPECT_EQ(clicks, 0);
}

TEST(AppDialogTest, FixedHeightHoldsTheCardAndPutsActionsAtTheBottom) {
  TestWindow window;
  auto* actions = new AppDialogActions({new AppDialogButton("好", [] {})});
  auto* dialog = new AppDialog({.title = "标题", .width = 440, .height = 400}, fixedBody(40), actions);
  showAppDialog<bool>(window.get(), dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog->height(), 400);
  EXPECT_EQ(actions->mapTo(dialog, QPoint(0, actions->height())).y(), 400 - 24);

  auto* natural = new AppDialog({.title = "标题", .width = 440}, fixedBody(40), new AppDialogActions({}));
  showAppDialog<bool>(window.get(), natural);
  QApplication::processEvents();
  EXPECT_LT(natural->height(), 200);
  // Top padding 16, title row, gap 12, body 40, 16 + actions, bottom 24.
  EXPECT_EQ(natural->bodyGeometry().height(), 40);
}

TEST(AppDialogTest, FixedHeightNeverExceedsTheWindow) {
  TestWindow window({600, 300});
  auto* dialog = new AppDialog({.title = "标题", .width = 440, .height = 500}, fixedBody(10));
  showAppDialog<bool>(window.get(), dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog->height(), 300 - 48);
}

// The sign-in dialog's error banner cut off its last rows: a scrolling body that grows makes the
// card taller while the window has room.
TEST(AppDialogTest, AScrollingBodyThatGrowsMakesTheCardTaller) {
  TestWindow window({600, 700});
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->addWidget(fixedBody(120));
  QWidget* banner = fixedBody(60);
  banner->hide();
  column->addWidget(banner);
  auto* dialog = new AppDialog({.title = "登录", .width = 440, .scrollable = true}, body);
  showAppDialog<bool>(window.get(), dialog);
  QApplication::processEvents();
  const int before = dialog->height();
  banner->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->height() >= before + 60; }, 2000))
      << before << " -> " << dialog->height();
  banner->hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->height() == before; }, 2000)) << dialog->height();
}

TEST(AppDialogTest, ANarrowWindowNarrowsTheCardToItsInsets) {
  TestWindow window({400, 600});
  auto* dialog = new AppDialog({.title = "标题", .width = 440, .insetPadding = QMargins(24, 24, 24, 24)},
                               fixedBody(10), new AppDialogActions({new AppDialogButton("好", [] {})}));
  showAppDialog<bool>(window.get(), dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog->geometry(), QRect(24, dialog->y(), 400 - 48, dialog->height()));
}

TEST(AppDialogTest, TitleIsCutToItsLinesOrWraps) {
  TestWindow window;
  const QString longTitle = QString("一个非常长的标题").repeated(8);
  auto* cut = new AppDialog({.title = longTitle, .width = 360, .showCloseButton = true, .titleMaxLines = 1},
                            fixedBody(10));
  showAppDialog<bool>(window.get(), cut);
  QApplication::processEvents();
  EXPECT_TRUE(cut->titleLabel()->text().endsWith(QChar(0x2026)));
  EXPECT_FALSE(cut->titleLabel()->text().contains('\n'));

  auto* wrapped = new AppDialog({.title = longTitle, .width = 360, .showCloseButton = true}, fixedBody(10));
  showAppDialog<bool>(window.get(), wrapped);
  QApplication::processEvents();
  const QRect title = wrapped->titleLabel()->geometry();
  EXPECT_GT(title.height(), 40);
  const QRect close = wrapped->closeButton()->geometry();
  EXPECT_EQ(close.right(), 360 - 24 - 1);
  EXPECT_NEAR(close.center().y(), title.center().y(), 1);
}

TEST(AppDialogTest, CloseButtonRunsOnCloseInsteadOfClosing) {
  TestWindow window;
  int closes = 0;
  auto* dialog = new AppDialog({.title = "t", .showCloseButton = true, .onClose = [&] { ++closes; }}, fixedBody(10));
  const QFuture<std::optional<int>> result = showAppDialog<int>(window.get(), dialog);
  QApplication::processEvents();
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(result.isFinished());
  AppModalRoute::closeWith(dialog->content(), 7);
  ASSERT_TRUE(result.isFinished());
  EXPECT_EQ(result.result(), 7);
}

TEST(AppDialogButtonTest, DisabledSecondaryIsFadedAndIgnoresClicks) {
  TestWindow window;
  auto* button = new AppDialogButton("稍后", nullptr, AppDialogButtonType::secondary, {}, window.get());
  button->setGeometry(10, 10, 200, 44);
  button->show();
  EXPECT_DOUBLE_EQ(button->contentOpacity(), 0.55);
  QTest::mouseClick(button, Qt::LeftButton);  // nothing to call, nothing breaks
  int clicks = 0;
  button->setOnPressed([&] { ++clicks; });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(AppDialogActionsTest, ChildrenShareTheWidthWithTwelvePixelGaps) {
  TestWindow window;
  QList<QWidget*> buttons{new AppDialogButton("a", [] {}), new AppDialogButton("bbbbbbbbbbbb", [] {}),
                          new AppDialogButton("c", [] {}, AppDialogButtonType::primary)};
  auto* actions = new AppDialogActions(buttons, window.get());
  actions->setGeometry(0, 0, 396, 44);
  actions->show();
  QApplication::processEvents();
  EXPECT_EQ(buttons[0]->width(), buttons[1]->width());
  EXPECT_EQ(buttons[1]->width(), buttons[2]->width());
  EXPECT_EQ(buttons[1]->x() - buttons[0]->geometry().right() - 1, 12);
  EXPECT_EQ(buttons[2]->x() - buttons[1]->geometry().right() - 1, 12);
  EXPECT_EQ(buttons[0]->x(), 0);
}

TEST(AppDialogErrorBannerTest, ShowsALongMessageWrapped) {
  TestWindow window;
  auto* banner = new AppDialogErrorBanner(QString("请求失败，请稍后重试。").repeated(10), window.get());
  banner->setGeometry(0, 0, 300, banner->heightForWidth(300));
  EXPECT_GT(banner->heightForWidth(300), 3 * 13);
}

}  // namespace
}  // namespace app
