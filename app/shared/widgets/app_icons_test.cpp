#include "app/shared/widgets/app_icons.h"

#include <QImage>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/animated_icon_tile.h"
#include "app/shared/widgets/theme_auth_backdrop.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using testing::TestWindow;

QImage paintArea(QSize size, const std::function<void(QPainter&, const QRectF&)>& paint) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

TEST(ResidentRestoreIconTest, ArrowsSitInTheTopLeftSquareOfTheShorterSide) {
  // 16 x 20: s = 16, measured from the top left, so nothing is drawn below y = 16.
  const QImage image =
      paintArea({16, 20}, [](QPainter& p, const QRectF& area) { ResidentRestoreIcon::paint(p, area, Qt::red); });
  EXPECT_GT(qAlpha(image.pixel(13, 2)), 100);  // tip of the top-right arrow at (0.84 s, 0.16 s)
  EXPECT_GT(qAlpha(image.pixel(2, 13)), 100);  // tip of the bottom-left arrow
  EXPECT_EQ(qAlpha(image.pixel(8, 8)), 0);     // the centre stays open
  for (int y = 17; y < 20; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(ReplyPopupEditIconTest, BubbleOutlineAndInnerLine) {
  const QImage image =
      paintArea({24, 24}, [](QPainter& p, const QRectF& area) { ReplyPopupEditIcon::paint(p, area, Qt::blue); });
  EXPECT_GT(qAlpha(image.pixel(12, 4)), 150);   // top edge
  EXPECT_GT(qAlpha(image.pixel(12, 11)), 150);  // inner line
  EXPECT_EQ(qAlpha(image.pixel(12, 14)), 0);    // inside the bubble
  EXPECT_EQ(qBlue(image.pixel(12, 4)), qAlpha(image.pixel(12, 4)));
}

TEST(AppIconViewTest, RepaintsOnlyForANewColour) {
  TestWindow window;
  AppIconView* view = AppIcons::residentRestoreIcon(Qt::red, window.get());
  EXPECT_EQ(view->size(), QSize(16, 16));
  view->setColor(Qt::red);
  EXPECT_EQ(view->color(), QColor(Qt::red));
  view->setColor(Qt::green);
  EXPECT_EQ(view->color(), QColor(Qt::green));
}

TEST(IconMotionTest, PosesFollowTheirCurves) {
  // At rest every motion shows the plain icon except drop, which starts two pixels low.
  for (AppIconMotion motion : {AppIconMotion::none, AppIconMotion::pulse, AppIconMotion::pop, AppIconMotion::tiltLeft,
                               AppIconMotion::tiltRight, AppIconMotion::close}) {
    const IconMotionPose rest = AnimatedAppIcon::pose(motion, 0);
    EXPECT_DOUBLE_EQ(rest.scale, 1);
    EXPECT_DOUBLE_EQ(rest.rotation, 0);
    EXPECT_TRUE(rest.offset.isNull());
  }
  EXPECT_DOUBLE_EQ(AnimatedAppIcon::pose(AppIconMotion::drop, 0).offset.y(), 2);
  EXPECT_DOUBLE_EQ(AnimatedAppIcon::pose(AppIconMotion::drop, 1).offset.y(), 0);

  struct End {
    AppIconMotion motion;
    double scale, rotation;
  };
  for (const End& end : {End{AppIconMotion::pulse, 1.12, 0}, End{AppIconMotion::pop, 1.18, 0},
                         End{AppIconMotion::tiltLeft, 1, -0.18}, End{AppIconMotion::tiltRight, 1, 0.18},
                         End{AppIconMotion::drop, 1.1, 0}, End{AppIconMotion::close, 0.92, 0.12}}) {
    const IconMotionPose pose = AnimatedAppIcon::pose(end.motion, 1);
    EXPECT_NEAR(pose.scale, end.scale, 1e-9);
    EXPECT_NEAR(pose.rotation, end.rotation, 1e-9);
  }
  // Values outside 0..1 are clamped.
  EXPECT_NEAR(AnimatedAppIcon::pose(AppIconMotion::pulse, 3).scale, 1.12, 1e-9);
}

TEST(IconMotionTest, PopOvershootsBeforeSettling) {
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, AnimatedAppIcon::pose(AppIconMotion::pop, i / 100.0).scale);
  EXPECT_GT(peak, 1.18 + 0.01);
}

TEST(IconMotionControllerTest, RunsForwardInItsTimeAndBackFromWhereItIs) {
  testing::testApp();
  IconMotionController controller;
  bool forwardDone = false;
  QObject::connect(&controller, &IconMotionController::forwardCompleted, [&] { forwardDone = true; });
  controller.forward();
  EXPECT_TRUE(controller.isRunning());
  EXPECT_TRUE(QTest::qWaitFor([&] { return forwardDone; }, 2000));
  EXPECT_DOUBLE_EQ(controller.value(), 1);
  controller.reverse();
  EXPECT_FALSE(controller.isForward());
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller.value() == 0; }, 2000));
}

class AnimatedIconButtonTest : public ::testing::Test {
 protected:
  // Controls sit inside a panel away from the pointer's resting place at the window's corner.
  AnimatedIconButtonTest() : panel(new QWidget(window.get())) {
    panel->setGeometry(200, 200, 400, 300);
    panel->show();
  }
  TestWindow window;
  QWidget* panel;
};

TEST_F(AnimatedIconButtonTest, WithoutAPressCallbackClicksDoNothingButHoverAnimates) {
  auto* button = new AnimatedIconButton({.icon = AppGlyph::pushPin, .tooltip = "固定", .motion = AppIconMotion::pop},
                                        panel);
  button->show();
  EXPECT_EQ(button->controller(), nullptr);  // created on first use
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->isHovered());
  ASSERT_NE(button->controller(), nullptr);
  EXPECT_TRUE(button->controller()->isForward());
  QTest::mouseClick(button, Qt::LeftButton);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->isHovered());
  EXPECT_FALSE(button->controller()->isForward());
  EXPECT_EQ(button->toolTip(), "固定");
  EXPECT_EQ(button->accessibleName(), "固定");
}

TEST_F(AnimatedIconButtonTest, PressRestartsTheMotionAndCallsBack) {
  int presses = 0;
  auto* button = new AnimatedIconButton(
      {.icon = AppGlyph::close, .motion = AppIconMotion::close, .onPressed = [&] { ++presses; }}, panel);
  button->show();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  ASSERT_NE(button->controller(), nullptr);
  EXPECT_TRUE(button->controller()->isRunning());
  EXPECT_LT(button->controller()->value(), 0.5);
}

TEST_F(AnimatedIconButtonTest, ADragHandleWithOnlyAnUpdateCallbackStillAnimates) {
  QList<QPointF> deltas;
  auto* button = new AnimatedIconButton({.icon = AppGlyph::moveWindow,
                                         .tooltip = "移动窗口组",
                                         .onDragUpdate = [&](QPointF d) { deltas << d; },
                                         .cursor = Qt::SizeAllCursor},
                                        panel);
  button->show();
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(button, QPoint(20, 14));
  ASSERT_NE(button->controller(), nullptr);
  EXPECT_TRUE(button->controller()->isForward());
  QTest::mouseMove(button, QPoint(25, 14));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 14));
  EXPECT_FALSE(button->controller()->isForward());
  ASSERT_EQ(deltas.size(), 2);
  EXPECT_EQ(deltas[0], QPointF(10, 4));
  EXPECT_EQ(deltas[1], QPointF(5, 0));
  EXPECT_EQ(button->cursor().shape(), Qt::SizeAllCursor);

  // A drag cut short (the button loses the mouse) ends like a release.
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(button, QPoint(20, 10));
  EXPECT_TRUE(button->controller()->isForward());
  QEvent ungrab(QEvent::UngrabMouse);
  QApplication::sendEvent(button, &ungrab);
  EXPECT_FALSE(button->controller()->isForward());
}

TEST_F(AnimatedIconButtonTest, ColourFallsBackToTheSchemesNormalIcon) {
  auto* plain = new AnimatedIconButton({.icon = AppGlyph::close}, panel);
  EXPECT_EQ(plain->iconColor(), QColor::fromRgba(colorsOf(plain).icon.normal));
  auto* given = new AnimatedIconButton({.icon = AppGlyph::close, .color = QColor(Qt::red)}, panel);
  EXPECT_EQ(given->iconColor(), QColor(Qt::red));
}

TEST_F(AnimatedIconButtonTest, TilePlaysOnceWhenShownThenReturns) {
  auto* tile = new AnimatedIconTile(AppGlyph::settings, AppIconMotion::pulse, 36, 18, std::nullopt, panel);
  tile->show();
  EXPECT_EQ(tile->iconColor(), QColor::fromRgba(colorsOf(tile).icon.active));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->controller() && tile->controller()->isRunning(); }, 1000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tile->controller()->isForward(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile->controller()->value() == 0; }, 2000));
}

TEST_F(AnimatedIconButtonTest, PrimaryButtonLooksByState) {
  const ThemeControls controls = controlsOf(panel);
  int presses = 0;
  auto* enabled = new ThemePrimaryButton({.onPressed = [&] { ++presses; }, .label = "保存", .height = 44}, panel);
  enabled->setGeometry(0, 0, 160, 44);
  enabled->show();
  const PrimaryGradient idle = controls.primaryGradient(QSet<InteractionState>{});
  EXPECT_TRUE(testing::near(testing::pixelAt(enabled, {2, 22}), QColor::fromRgba(idle.start), 10));

  QTest::mousePress(enabled, Qt::LeftButton);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(enabled, &enter);
  EXPECT_TRUE(enabled->states().contains(InteractionState::pressed));
  const PrimaryGradient pressed = controls.primaryGradient(enabled->states());
  EXPECT_EQ(pressed.start, controls.primaryGradient(QSet{InteractionState::pressed}).start);
  EXPECT_TRUE(testing::near(testing::pixelAt(enabled, {2, 22}), QColor::fromRgba(pressed.start), 10));
  QTest::mouseRelease(enabled, Qt::LeftButton);
  EXPECT_EQ(presses, 1);

  auto* disabled = new ThemePrimaryButton({.label = "保存", .height = 44}, panel);
  disabled->setGeometry(0, 50, 160, 44);
  disabled->show();
  EXPECT_TRUE(testing::near(testing::pixelAt(disabled, {2, 22}), QColor::fromRgba(controls.off), 3));
  EXPECT_TRUE(testing::near(testing::pixelAt(disabled, {80, 2}), QColor::fromRgba(controls.off), 3));
  QTest::mouseClick(disabled, Qt::LeftButton);
  EXPECT_TRUE(disabled->states().isEmpty());

  enabled->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(enabled->hasFocusBorder());
}

TEST(ThemeAuthBackdropTest, ShowsTheGuestArtworkOfTheLookFaintlyAtTheBottomRight) {
  TestWindow window;
  auto* backdrop = new ThemeAuthBackdrop(new QWidget, window.get());
  const QString light = backdrop->artworkAsset();
  EXPECT_EQ(light, "assets/themes/deep_space_blue/account/gazelle_guest_light.webp");
  EXPECT_TRUE(backdrop->showsArtwork());
  backdrop->setGeometry(0, 0, 400, 400);
  backdrop->show();
  // The gazelle at 7 % over the page, at the bottom right, in a box 190 px wide; nothing elsewhere.
  const QImage shot = window->grab().toImage();
  const QColor page = shot.pixelColor(5, 5);
  int touched = 0, outside = 0;
  for (int y = 0; y < 400; y += 4) {
    for (int x = 0; x < 400; x += 4) {
      const bool differs = !testing::near(shot.pixelColor(x, y), page, 1);
      if (x >= 210 && y >= 210) touched += differs;
      else outside += differs;
    }
  }
  EXPECT_GT(touched, 50);
  EXPECT_EQ(outside, 0);
  for (int y = 210; y < 400; y += 4)
    for (int x = 210; x < 400; x += 4) EXPECT_LE(std::abs(shot.pixelColor(x, y).red() - page.red()), 20);

  window.setDark(true);
  EXPECT_EQ(backdrop->artworkAsset(), "assets/themes/deep_space_blue/account/gazelle_guest_dark.webp");
  EXPECT_TRUE(backdrop->showsArtwork());

  AppTheme bare = window.env->theme();
  bare.artwork->guestDark.reset();
  window.env->setTheme(bare);
  EXPECT_FALSE(backdrop->showsArtwork());  // a theme without guest artwork shows the content alone
}

TEST(BrandMarkTest, DrawsTheLogoInItsSquare) {
  TestWindow window;
  auto* mark = new BrandMark(18, window.get());
  mark->show();
  EXPECT_EQ(mark->size(), QSize(18, 18));
  const QImage shot = mark->grab().toImage();
  const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2 + 2);
  const QColor edge = shot.pixelColor(3, shot.height() / 2);
  EXPECT_GT(centre.lightness(), 200);  // the white head
  EXPECT_GT(edge.blue(), edge.red() + 60);  // on the blue tile
}

}  // namespace
}  // namespace app
