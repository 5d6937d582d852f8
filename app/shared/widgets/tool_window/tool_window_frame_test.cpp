// The framed tool-window surface in both looks, across live theme changes, and its artwork box.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/core/foundation/theme/theme_messages.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/shared/widgets/tool_window/tool_window_frame.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/widget_test_support.h"
#include "platform/system/compositing.h"

namespace app {
namespace {

common::Json payloadFor(AppThemeMode mode) {
  return secondaryThemePayload("deep_space_blue", mode, AppDarkPalette::blue, PlatformBrightness::dark);
}

// A tool window as its application builds it: the secondary theme over a framed page.
struct FramedWindow {
  FramedWindow() {
    testing::testApp();
    frame = new ToolWindowFrame(new QWidget, true);
    builder.emplace(payloadFor(AppThemeMode::light), updates, frame);
    builder->resize(600, 400);
    builder->show();
    QApplication::processEvents();
  }
  QColor surface() const { return testing::pixelAt(frame, QPoint(300, 200)); }

  SecondaryThemeUpdates updates;
  std::optional<SecondaryThemeBuilder> builder;
  ToolWindowFrame* frame = nullptr;
};

TEST(ToolWindowFrameTest, TheSurfaceFollowsTheLookAcrossLiveChanges) {
  FramedWindow window;
  EXPECT_GT(window.surface().lightnessF(), 0.8) << "the light look gives a light surface";
  for (AppThemeMode mode : {AppThemeMode::dark, AppThemeMode::light, AppThemeMode::dark}) {
    window.updates.apply(payloadFor(mode));
    QApplication::processEvents();
    const bool dark = mode == AppThemeMode::dark;
    const ToolWindowPalette palette = ToolWindowPalette::of(window.builder->theme());
    EXPECT_EQ(window.surface().lightnessF() < 0.5, dark) << (dark ? "dark" : "light");
    QColor expected = QColor::fromRgba(palette.surface);
    expected.setAlphaF(1.0f);  // the frame sets the alpha to the window's opacity
    EXPECT_TRUE(testing::near(window.surface(), expected))
        << "the surface is the " << (dark ? "dark" : "light") << " look's";
  }
}

TEST(ToolWindowFrameTest, TheDarkLookKeepsTheChromeColours) {
  const AppTheme dark = testing::lookFor(true);
  const ToolWindowPalette palette = ToolWindowPalette::of(dark);
  EXPECT_EQ(palette.surface, appThemeChrome(dark).frameBackground);
  EXPECT_EQ(palette.tab, 0xFF2B2E33u);
  EXPECT_EQ(palette.tabActive, 0xFF45494Eu);
  // Every look: titles stand out from every tab fill.
  for (bool isDark : {false, true}) {
    const ToolWindowPalette p = ToolWindowPalette::of(testing::lookFor(isDark));
    for (QRgb fill : {p.tab, p.tabHovered, p.tabActive})
      EXPECT_GT(std::abs(QColor::fromRgba(fill).lightnessF() - QColor::fromRgba(p.tabTitle).lightnessF()), 0.5);
  }
}

TEST(ToolWindowFrameTest, TheArtworkBoxShrinksWithTheWindowAndStaysInside) {
  EXPECT_EQ(ToolWindowFrame::artworkBoxFor({1200, 800}), QSizeF(420, 158));
  EXPECT_EQ(ToolWindowFrame::artworkBoxFor({548, 378}), QSizeF(548 * 0.4, 378 * 0.4));
  for (QSizeF size : {QSizeF(300, 200), QSizeF(548, 378), QSizeF(2000, 300)}) {
    const QSizeF box = ToolWindowFrame::artworkBoxFor(size);
    EXPECT_LE(box.width(), size.width() * 0.4);
    EXPECT_LE(box.height(), size.height() * 0.4);
  }
}

// Without a compositor the see-through corners would be drawn black: the window that holds the
// frame is cut to its rounded shape, also after a resize.
TEST(ToolWindowFrameTest, WithoutACompositorTheWindowIsCutToTheRoundedFrame) {
  if (platform::system::compositingManagerRunning()) GTEST_SKIP() << "a compositor blends the corners";
  FramedWindow window;
  for (QSize size : {QSize(600, 400), QSize(550, 386)}) {
    window.builder->resize(size);
    QApplication::processEvents();
    const QRegion mask = window.builder->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "a corner";
    EXPECT_FALSE(mask.contains(QPoint(size.width() - 1, size.height() - 1))) << "a corner";
    EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, 1))) << "an edge";
    EXPECT_TRUE(mask.contains(QPoint(size.width() - 2, size.height() / 2))) << "an edge";
  }
}

}  // namespace
}  // namespace app
