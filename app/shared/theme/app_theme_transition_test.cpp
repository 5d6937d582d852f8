// The circle's geometry and the reveal's end states, on real widgets (offscreen).
#include "app/shared/theme/app_theme_transition.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/shared/theme/tolvane_theme_circle_clipper.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

using std::chrono::milliseconds;

// Paints its theme's page colour, as every routed page does.
class PageWidget : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors(themeOf(this)).bg.page));
  }
};

struct Look {
  QString key;
  AppTheme theme;
};

Look look(AppThemeMode mode, AppDarkPalette palette, const char* themeId) {
  const auto brightness = PlatformBrightness::light;
  return {AppThemeResolver::key(palette, mode, brightness, QString(themeId)),
          AppThemeResolver::resolve(palette, mode, brightness, QString(themeId))};
}

QRgb pageOf(const AppTheme& theme) { return appColors(theme).bg.page; }

TEST(ThemeCircleClipperTest, RadiusReachesTheFarCornerExactlyAtTheEnd) {
  const QSizeF size(480, 780);
  const QPointF centre(240, 390);
  const double full = std::hypot(240.0, 390.0);
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::fullRadius(size, centre), full);
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::radius(size, centre, 1.0), full);
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::radius(size, centre, 0.0), 0.0);
  // Clamped on both sides.
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::radius(size, centre, 1.7), full);
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::radius(size, centre, -0.3), 0.0);
  // An off-centre point measures to its own farthest corner.
  EXPECT_DOUBLE_EQ(TolvaneThemeCircleClipper::fullRadius(QSizeF(100, 50), QPointF(10, 40)), std::hypot(90.0, 40.0));
  // The timing curve: at t = 0.5 the Bezier's x is exactly 0.5, so y is 0.516875; slow start, monotonic.
  EXPECT_NEAR(TolvaneThemeCircleClipper::ease(0.5), 0.516875, 1e-9);
  EXPECT_LT(TolvaneThemeCircleClipper::ease(0.1), 0.05);
  double last = 0;
  for (int i = 1; i <= 100; ++i) {
    const double e = TolvaneThemeCircleClipper::ease(i / 100.0);
    EXPECT_GE(e, last);
    last = e;
  }
  EXPECT_DOUBLE_EQ(last, 1.0);
  const QRectF bounds = TolvaneThemeCircleClipper::clip(size, centre, 1.0).boundingRect();
  EXPECT_NEAR(bounds.width(), 2 * full, 1e-6);
}

TEST(ThemeIdentityTest, KeysBelongToTheirTheme) {
  EXPECT_EQ(AppThemeTransition::themeIdentity("morning_pine:dark:black"), "morning_pine");
  EXPECT_EQ(AppThemeTransition::themeIdentity("morning_pine:light"), "morning_pine");
  EXPECT_EQ(AppThemeTransition::themeIdentity("dark:blue"), "deep_space_blue");
  EXPECT_EQ(AppThemeTransition::themeIdentity("light"), "deep_space_blue");
  EXPECT_EQ(AppThemeTransition::themeIdentity("morning_pinetree:light"), "deep_space_blue");
}

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = new PageWidget;
    const Look start = look(AppThemeMode::light, AppDarkPalette::blue, "deep_space_blue");
    transition = std::make_unique<AppThemeTransition>(start.key, start.theme, content, nullptr,
                                                      AppThemeTransition::FrameScheduler{}, milliseconds(120));
    transition->resize(200, 300);
    transition->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(transition.get()));
  }
  QRgb shownPage() const { return pageOf(themeOf(content)); }
  bool waitReveal() {
    return QTest::qWaitFor([&] { return !transition->switcher()->isAnimating(); }, 2000);
  }

  QWidget* content;
  std::unique_ptr<AppThemeTransition> transition;
};

TEST_F(TransitionTest, AVariantChangeIsRevealedAndEndsOnTheNewLook) {
  const Look dark = look(AppThemeMode::dark, AppDarkPalette::black, "deep_space_blue");
  transition->updateTheme(dark.key, dark.theme);
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition->switcher()->isAnimating(); }, 1000));
  // The live content already carries the new look; the overlay shows the old one outside the circle.
  EXPECT_EQ(shownPage(), pageOf(dark.theme));
  EXPECT_LT(transition->switcher()->progress(), 1.0);
  ASSERT_TRUE(waitReveal());
  EXPECT_DOUBLE_EQ(transition->switcher()->progress(), 1.0);
  EXPECT_EQ(transition->switcher()->key(), dark.key);
  EXPECT_EQ(transition->shownKey(), dark.key);
  EXPECT_FALSE(transition->isHolding());
  const QImage frame = transition->grab().toImage();
  EXPECT_EQ(frame.pixel(2, 2) | 0xFF000000, pageOf(dark.theme) | 0xFF000000);
}

TEST_F(TransitionTest, AThemeChangeShowsAtOnceThenAModeChangeRevealsFromIt) {
  const Look pine = look(AppThemeMode::light, AppDarkPalette::blue, "morning_pine");
  transition->updateTheme(pine.key, pine.theme);
  EXPECT_TRUE(transition->isHolding());
  EXPECT_EQ(transition->shownKey(), pine.key);
  QTest::qWait(40);  // a reveal would have started by now
  EXPECT_FALSE(transition->switcher()->isAnimating());

  const Look pineDark = look(AppThemeMode::dark, AppDarkPalette::blue, "morning_pine");
  transition->updateTheme(pineDark.key, pineDark.theme);
  // Still showing the held pine look until the reveal starts from it.
  EXPECT_EQ(transition->shownKey(), pine.key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition->switcher()->isAnimating(); }, 1000));
  EXPECT_FALSE(transition->isHolding());
  ASSERT_TRUE(waitReveal());
  EXPECT_EQ(transition->shownKey(), pineDark.key);
}

TEST_F(TransitionTest, AChangeDuringARevealRunsASecondRevealToTheLatestLook) {
  const Look dark = look(AppThemeMode::dark, AppDarkPalette::blue, "deep_space_blue");
  const Look black = look(AppThemeMode::dark, AppDarkPalette::black, "deep_space_blue");
  transition->updateTheme(dark.key, dark.theme);
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition->switcher()->isAnimating(); }, 1000));
  transition->updateTheme(black.key, black.theme);
  EXPECT_EQ(transition->switcher()->key(), dark.key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition->switcher()->key() == black.key; }, 2000));
  ASSERT_TRUE(waitReveal());
  EXPECT_EQ(shownPage(), pageOf(black.theme));
}

TEST_F(TransitionTest, ResetChangesTheLookWithoutAReveal) {
  const Look dark = look(AppThemeMode::dark, AppDarkPalette::blue, "deep_space_blue");
  transition->reset(dark.key, dark.theme);
  EXPECT_FALSE(transition->switcher()->isAnimating());
  EXPECT_EQ(shownPage(), pageOf(dark.theme));
  QTest::qWait(40);  // a reveal would have started by now
  EXPECT_FALSE(transition->switcher()->isAnimating());
}

TEST(SecondaryThemeBuilderTest, FollowsUpdatesAndFallsBackToTheLaunchPayload) {
  SecondaryThemeUpdates updates;
  auto* child = new QLabel("tool");
  const common::Json launch = {{"themeId", "morning_pine"}, {"themeMode", "light"}, {"platformBrightness", "light"}};
  SecondaryThemeBuilder builder(launch, updates, child);
  int resolved = 0;
  QObject::connect(&builder, &SecondaryThemeBuilder::themeResolved, [&] { ++resolved; });
  const AppTheme pineLight =
      AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::light, PlatformBrightness::light, QString("morning_pine"));
  EXPECT_EQ(pageOf(themeOf(child)), pageOf(pineLight));

  const common::Json update = {{"themeMode", "dark"}, {"darkPalette", "black"}, {"themeId", "morning_pine"},
                               {"platformBrightness", "light"}};
  updates.apply(update);
  updates.apply(update);
  EXPECT_EQ(resolved, 2);  // identical payloads still resolve twice
  const AppTheme pineBlack =
      AppThemeResolver::resolve(AppDarkPalette::black, AppThemeMode::dark, PlatformBrightness::light, QString("morning_pine"));
  EXPECT_EQ(pageOf(themeOf(child)), pageOf(pineBlack));
  EXPECT_EQ(builder.palette().color(QPalette::Window).rgba(), pageOf(pineBlack));
}

}  // namespace
}  // namespace app
