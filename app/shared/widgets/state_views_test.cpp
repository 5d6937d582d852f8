#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

TEST(AppLoadingDotsTest, DotsPulseInTurn) {
  EXPECT_NEAR(AppLoadingDots::dotOpacity(0, 0), 0.675, 1e-9);
  EXPECT_NEAR(AppLoadingDots::dotOpacity(1, 0), 0.969, 1e-3);
  EXPECT_NEAR(AppLoadingDots::dotOpacity(2, 0), 0.925, 1e-3);
  // One period later everything repeats; each dot trails the previous by 0.18.
  EXPECT_NEAR(AppLoadingDots::dotOpacity(0, 1), AppLoadingDots::dotOpacity(0, 0), 1e-9);
  EXPECT_NEAR(AppLoadingDots::dotOpacity(1, 0.5), AppLoadingDots::dotOpacity(0, 0.68), 1e-9);
  for (int i = 0; i <= 100; ++i) {
    const double o = AppLoadingDots::dotOpacity(i % 3, i / 37.0);
    EXPECT_GE(o, 0.35);
    EXPECT_LE(o, 1.0);
  }
}

TEST(AppLoadingDotsTest, RunsUntilTheDesktopAsksForNoAnimation) {
  testing::TestWindow window;
  auto* dots = new AppLoadingDots(std::nullopt, 6, 4, 24, window.get());
  dots->show();
  EXPECT_EQ(dots->size(), QSize(3 * 6 + 2 * 4, 24));
  EXPECT_TRUE(dots->isAnimating());
  EXPECT_EQ(dots->dotColor(), QColor::fromRgba(themeOf(dots).primary));
  EXPECT_EQ(dots->accessibleName(), "正在加载");

  window.env->setAnimationsDisabled(true);
  EXPECT_FALSE(dots->isAnimating());
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(dots->drawnOpacity(i), 0.7);
  const QImage still = dots->grab().toImage();
  QTest::qWait(120);  // several frames of the running dots: none may come
  EXPECT_EQ(dots->grab().toImage(), still);
  EXPECT_GT(qAlpha(still.pixel(3, 12)), 0);  // still drawn

  window.env->setAnimationsDisabled(false);
  EXPECT_TRUE(dots->isAnimating());
}

TEST(AppLoadingDotsTest, GivenColourAndSmallSizes) {
  testing::TestWindow window;
  AppLoadingDots white(QColor(Qt::white), 3, 2, 16, window.get());
  EXPECT_EQ(white.size(), QSize(13, 16));
  EXPECT_EQ(white.dotColor(), QColor(Qt::white));
}

TEST(EmptyStateViewTest, StandsStillUntilHoveredAndResumesWhereItStopped) {
  testing::TestWindow window;
  auto* view = new EmptyStateView(120, {}, window.get());
  view->setGeometry(0, 0, 300, 300);
  view->show();
  EmptyBoxAnimation* animation = view->animation();
  QWidget* region = window->findChild<QWidget*>("empty-state-hover-region");
  ASSERT_EQ(region, view->hoverRegion());
  EXPECT_EQ(region->size(), QSize(120, 120));
  QTest::qWait(60);  // a few frames: none may come before a hover
  EXPECT_DOUBLE_EQ(animation->frame(), 0);
  EXPECT_FALSE(animation->isRunning());

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(region, &enter);
  EXPECT_TRUE(animation->isRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return animation->frame() > 0.02; }, 2000));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(region, &leave);
  EXPECT_FALSE(animation->isRunning());
  const double stopped = animation->frame();
  QTest::qWait(60);  // a few frames: none may come after the leave
  EXPECT_DOUBLE_EQ(animation->frame(), stopped);
  QApplication::sendEvent(region, &enter);
  ASSERT_TRUE(QTest::qWaitFor([&] { return animation->frame() != stopped; }, 2000));
  EXPECT_GT(animation->frame(), stopped);  // continued, not restarted
}

TEST(EmptyStateViewTest, WrapperTakesTheAnimationsPlace) {
  testing::TestWindow window;
  QWidget* wrapper = nullptr;
  auto* view = new EmptyStateView(
      80,
      [&](QWidget* animation) {
        wrapper = new QWidget;
        animation->setParent(wrapper);
        return wrapper;
      },
      window.get());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(view->animation()->parentWidget(), wrapper);
  EXPECT_EQ(wrapper->parentWidget(), view->hoverRegion());
}

TEST(EmptyStateViewTest, ToolWindowFormFollowsTheWindowsOpacity) {
  testing::TestWindow window;
  auto* view = new ToolWindowEmptyState(80, window.get());
  view->show();
  EXPECT_DOUBLE_EQ(view->animationOpacity(), 1.0);  // no tool-window state: opaque
  window.env->setToolWindowOpacity(0.4);
  EXPECT_DOUBLE_EQ(view->animationOpacity(), 0.4);
  window.env->setToolWindowOpacity(std::nullopt);
  EXPECT_DOUBLE_EQ(view->animationOpacity(), 1.0);
}

TEST(ImageNumberBadgeTest, ARoundBadgeAtTheBottomLeftOfItsImage) {
  testing::TestWindow window;
  auto* image = new QWidget(window.get());
  image->setGeometry(0, 0, 160, 100);
  auto* badge = new ImageNumberBadge(12, image);
  image->show();
  EXPECT_EQ(badge->text(), "12");
  EXPECT_EQ(badge->size(), QSize(22, 22));
  EXPECT_EQ(badge->geometry().topLeft(), QPoint(6, 100 - 6 - 22));
  image->resize(160, 140);
  EXPECT_EQ(badge->y(), 140 - 6 - 22);
  const QColor fill = testing::pixelAt(badge, {4, 11});
  EXPECT_NEAR(fill.alpha(), 158, 4);
}

}  // namespace
}  // namespace app
