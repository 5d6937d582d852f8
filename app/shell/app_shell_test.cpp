// The shell and its title bar on a real window manager plug-in (offscreen).
#include "app/shell/app_shell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shell/title_bar.h"
#include "app/shell/window_button.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    window.resize(560, 800);
    environment = new ViewEnvironment(&window);
    page = new QWidget;
    shell = new AppShell(page, &manager, &window);
    shell->resize(window.size());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QWidget window;
  platform::WindowManager manager{&window};
  ViewEnvironment* environment;
  QWidget* page;
  AppShell* shell;
};

TEST_F(ShellTest, LayoutCentresThePageUnderTheBar) {
  EXPECT_EQ(shell->titleBar()->geometry(), QRect(0, 0, 560, 40));
  EXPECT_EQ(page->geometry(), QRect(16, 40, 528, 760));
  shell->resize(480, 780);
  EXPECT_EQ(page->geometry(), QRect(0, 40, 480, 740));
  TitleBar* bar = shell->titleBar();
  // Buttons at the right edge, 40 x 40 each, in the order minimise, maximise, close.
  EXPECT_EQ(bar->closeButton()->geometry(), QRect(440, 0, 40, 40));
  EXPECT_EQ(bar->maximizeButton()->geometry(), QRect(400, 0, 40, 40));
  EXPECT_EQ(bar->minimizeButton()->geometry(), QRect(360, 0, 40, 40));
  EXPECT_EQ(bar->title(), "Tolvane");
}

TEST_F(ShellTest, MaximiseButtonFollowsTheWindowManager) {
  TitleBar* bar = shell->titleBar();
  EXPECT_EQ(bar->maximizeButton()->glyph(), AppGlyph::maximize);
  emit manager.maximized();  // however the window got maximised
  EXPECT_TRUE(bar->isMaximizedShown());
  EXPECT_EQ(bar->maximizeButton()->glyph(), AppGlyph::unmaximize);
  emit manager.unmaximized();
  EXPECT_EQ(bar->maximizeButton()->glyph(), AppGlyph::maximize);
}

TEST_F(ShellTest, CloseButtonRequestsAClosePreventedWindowKeeps) {
  manager.setPreventClose(true);
  QSignalSpy requests(&manager, &platform::WindowManager::closeRequested);
  QTest::mouseClick(shell->titleBar()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(requests.count(), 1);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(ShellTest, ButtonColoursFollowHoverAndTheme) {
  WindowButton* close = shell->titleBar()->closeButton();
  WindowButton* minimize = shell->titleBar()->minimizeButton();
  const AppColorsScheme& light = colorsOf(close);
  EXPECT_EQ(close->background(), QColor(Qt::transparent));
  EXPECT_EQ(close->iconColor().rgba(), light.icon.normal);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(close, &enter);
  QApplication::sendEvent(minimize, &enter);
  EXPECT_EQ(close->background().rgba(), WindowButton::kCloseHover);
  EXPECT_EQ(close->iconColor(), QColor(Qt::white));
  EXPECT_EQ(minimize->background().rgba(), light.bg.subtle);
  const AppTheme dark =
      AppThemeResolver::resolve(AppDarkPalette::black, AppThemeMode::dark, PlatformBrightness::dark, std::nullopt);
  environment->setTheme(dark);
  EXPECT_EQ(minimize->background().rgba(), appColors(dark).bg.subtle);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(minimize, &leave);
  EXPECT_EQ(minimize->background(), QColor(Qt::transparent));
  EXPECT_EQ(minimize->iconColor().rgba(), appColors(dark).icon.normal);
}

}  // namespace
}  // namespace app
