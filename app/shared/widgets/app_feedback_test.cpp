#include "app/shared/widgets/app_feedback.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_feedback_notice_view.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class AppFeedbackTest : public ::testing::Test {
 protected:
  AppFeedbackTest() : scheduler(clock), window({800, 600}) {
    content = new QWidget;
    host = new AppFeedbackHost(content, AppFeedbackPlacement::main, window.get(), &scheduler);
    host->setGeometry(window->rect());
    host->show();
    leaf = new QWidget(content);
  }

  common::ManualClock clock;
  common::ManualDelayScheduler scheduler;  // outlives the window and its host
  testing::TestWindow window;
  QWidget* content;
  AppFeedbackHost* host;
  QWidget* leaf;
};

TEST_F(AppFeedbackTest, ANewNoticeReplacesTheOldAndOnlyItsOwnTimerHidesIt) {
  AppFeedback::of(leaf).show("  已复制  ");
  ASSERT_TRUE(host->current());
  EXPECT_EQ(host->current()->message, "已复制");
  EXPECT_EQ(host->current()->serial, 1);
  scheduler.advance(1000ms);
  AppFeedback::of(leaf).show("已保存", {.tone = AppFeedbackTone::success});
  EXPECT_EQ(host->current()->serial, 2);
  EXPECT_EQ(host->current()->message, "已保存");
  EXPECT_EQ(host->noticeView()->notice().serial, 2);
  scheduler.advance(2499ms);  // past the first notice's end, before the second's
  ASSERT_TRUE(host->current());
  scheduler.advance(1ms);
  EXPECT_FALSE(host->current());
  EXPECT_EQ(host->noticeView(), nullptr);
}

struct DurationCase {
  AppFeedbackTone tone;
  std::optional<std::chrono::milliseconds> given;
  std::chrono::milliseconds expected;
};

class NoticeDurationTest : public AppFeedbackTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(NoticeDurationTest, StaysForItsToneOrTheGivenTime) {
  host->showNotice("消息", {.duration = GetParam().given, .tone = GetParam().tone});
  scheduler.advance(GetParam().expected - 1ms);
  EXPECT_TRUE(host->current());
  scheduler.advance(1ms);
  EXPECT_FALSE(host->current());
}

INSTANTIATE_TEST_SUITE_P(Durations, NoticeDurationTest,
                         ::testing::Values(DurationCase{AppFeedbackTone::info, std::nullopt, 2500ms},
                                           DurationCase{AppFeedbackTone::success, std::nullopt, 2500ms},
                                           DurationCase{AppFeedbackTone::warning, std::nullopt, 2500ms},
                                           DurationCase{AppFeedbackTone::error, std::nullopt, 3500ms},
                                           DurationCase{AppFeedbackTone::error, 800ms, 800ms}));

TEST_F(AppFeedbackTest, BlankMessagesShowNothingAndKeepTheCurrentNotice) {
  host->showNotice("第一条", {});
  host->showNotice(" \n\t ", {});
  ASSERT_TRUE(host->current());
  EXPECT_EQ(host->current()->message, "第一条");
  EXPECT_EQ(host->current()->serial, 1);
}

TEST_F(AppFeedbackTest, ANoticeForAHiddenWindowWaitsUntilItIsShown) {
  host->hide();
  host->showNoticeWhenVisible("旧的");
  host->showNoticeWhenVisible("偏好设置已重置", {.tone = AppFeedbackTone::warning});
  scheduler.advance(10s);
  EXPECT_FALSE(host->current());
  host->show();
  ASSERT_TRUE(host->current());
  EXPECT_EQ(host->current()->message, "偏好设置已重置");
  EXPECT_EQ(host->current()->tone, AppFeedbackTone::warning);
  scheduler.advance(2500ms);
  EXPECT_FALSE(host->current());
  host->hide();
  host->show();  // told once
  EXPECT_FALSE(host->current());
}

TEST_F(AppFeedbackTest, AContentBuiltInsideTheHostTakesItsPlaceUnderTheNotice) {
  host->showNotice("已复制");
  ASSERT_TRUE(host->noticeView());
  auto* inside = new QWidget(host);
  host->setChild(inside);
  EXPECT_EQ(host->child(), inside);
  EXPECT_EQ(inside->parentWidget(), host);
  EXPECT_EQ(inside->geometry(), host->rect());
  EXPECT_TRUE(inside->isVisible());
  const QObjectList& order = host->children();
  EXPECT_GT(order.indexOf(host->noticeView()), order.indexOf(inside)) << "the notice is drawn above the new content";
  auto* outside = new QWidget;
  host->setChild(outside);
  EXPECT_EQ(outside->parentWidget(), host) << "a content made elsewhere is moved in";
}

TEST(AppFeedbackFallbackTest, AViewWithoutAHostCanShowWithoutEffect) {
  testing::TestWindow window;
  auto* orphan = new QWidget(window.get());
  const AppFeedbackController& controller = AppFeedback::of(orphan);
  EXPECT_EQ(&controller, &AppFeedback::fallback());
  controller.show("无处显示");
  AppFeedback::of(nullptr).show("也无处显示");
  EXPECT_EQ(controller.host(), nullptr);
}

TEST(AppFeedbackFallbackTest, AControllerOutlivingItsHostDropsNotices) {
  testing::TestWindow window;
  auto* host = new AppFeedbackHost(new QWidget, AppFeedbackPlacement::main, window.get());
  const AppFeedbackController controller = host->controller();
  delete host;
  controller.show("宿主已不在");  // must not crash
  EXPECT_EQ(controller.host(), nullptr);
}

TEST_F(AppFeedbackTest, TheActionButtonOnlyWithBothLabelAndCallback) {
  host->showNotice("已删除", {.actionLabel = QString("撤销")});
  AppFeedbackNoticeView* view = host->noticeView();
  EXPECT_FALSE(view->hasAction());
  EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));  // clicks reach the content

  int undone = 0;
  host->showNotice("已删除", {.actionLabel = QString("撤销"), .onAction = [&] { ++undone; }});
  view = host->noticeView();
  ASSERT_TRUE(view->hasAction());
  EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::mouseClick(view, Qt::LeftButton, {}, view->actionRect().center());
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(host->current());
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(AppFeedbackTest, PlacementSetsTheDistanceAboveTheBottom) {
  window->resize(1200, 1080);
  host->setGeometry(window->rect());
  EXPECT_DOUBLE_EQ(host->bottomOffset(AppFeedbackPlacement::main), 24);
  EXPECT_DOUBLE_EQ(host->bottomOffset(AppFeedbackPlacement::toolWindow), 52);
  EXPECT_DOUBLE_EQ(host->bottomOffset(AppFeedbackPlacement::captureOverlay), 172.8);
  host->setBottomSafeInset(10);
  EXPECT_DOUBLE_EQ(host->bottomOffset(AppFeedbackPlacement::captureOverlay), 182.8);

  host->showNotice("截图已保存", {.placement = AppFeedbackPlacement::captureOverlay});
  EXPECT_EQ(host->current()->placement, AppFeedbackPlacement::captureOverlay);
  host->showNotice("默认位置", {});
  EXPECT_EQ(host->current()->placement, AppFeedbackPlacement::main);
}

TEST_F(AppFeedbackTest, CardIsCentredNarrowAndCutsLongMessagesAfterTwoLines) {
  host->showNotice("短消息", {});
  AppFeedbackNoticeView* view = host->noticeView();
  EXPECT_NEAR(view->geometry().center().x(), 400, 1);
  EXPECT_LT(view->width(), 200);

  host->showNotice(QString("这是一条很长很长的通知消息，").repeated(12), {});
  view = host->noticeView();
  const QStringList lines = view->messageLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  // 420 px card plus the shadow room on both sides.
  EXPECT_LE(view->width(), AppFeedbackNoticeView::kMaxWidth + 28);
}

TEST_F(AppFeedbackTest, ToneColoursComeFromTheBrandGroup) {
  const AppColorsScheme& colors = colorsOf(leaf);
  const std::pair<AppFeedbackTone, QRgb> cases[] = {{AppFeedbackTone::info, colors.brand.primary},
                                                    {AppFeedbackTone::success, colors.brand.success},
                                                    {AppFeedbackTone::warning, colors.brand.warning},
                                                    {AppFeedbackTone::error, colors.brand.danger}};
  for (const auto& [tone, rgb] : cases) {
    host->showNotice("x", {.tone = tone});
    EXPECT_EQ(host->noticeView()->toneColor(), QColor::fromRgba(rgb));
  }
}

TEST_F(AppFeedbackTest, NoticesShownFromADialogStayAboveItsBarrier) {
  QFuture<bool> answer = showAppConfirmDialog(leaf, "好", "消息", "标题");
  QApplication::processEvents();
  auto routes = AppModalRoute::openRoutes(leaf);
  ASSERT_EQ(routes.size(), 1);
  AppFeedback::of(routes.front()->content()).show("在对话框上");
  ASSERT_TRUE(host->current());
  const QPoint centre = host->noticeView()->geometry().center();
  EXPECT_NE(host->childAt(centre), host->noticeView());  // click-through: the hit goes below it
  const QObjectList order = host->children();
  EXPECT_GT(order.indexOf(host->noticeView()), order.indexOf(routes.front()));
}

}  // namespace
}  // namespace app
