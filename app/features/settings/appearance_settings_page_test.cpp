#include "app/features/settings/appearance_settings_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <cmath>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/percentage_input_dialog.h"
#include "app/features/settings/theme_card.h"
#include "app/features/settings/tool_window_appearance_setting.h"
#include "app/shared/theme/app_theme_transition.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_section.h"

namespace app {
namespace {

using testing::PageWindow;

class AppearancePageTest : public ::testing::Test {
 protected:
  void open(AppearanceSettingsServices services = {}, bool dark = false) {
    page = new AppearanceSettingsPage(fixture.controller, std::move(services));
    window = std::make_unique<PageWindow>(page, QSize{600, 820}, dark);
  }
  AppearanceSettingsServices recording() {
    return {[this] { return brightness; }, [this](QWidget*, AppTheme, QString key) { reveals.push_back(key); }};
  }
  void tab(SegmentedTabs* tabs, int index) {
    testing::click(tabs, tabs->tabRects()[index].center().toPoint());
    PageWindow::settle();
  }
  void settleUntil(const std::function<bool()>& done) {
    (void)QTest::qWaitFor(done, 3000);
    PageWindow::settle();
  }
  const SettingsState& state() const { return fixture.controller.state(); }

  testing::ControllerFixture fixture;
  AppearanceSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
  PlatformBrightness brightness = PlatformBrightness::light;
  std::vector<QString> reveals;
};

TEST_F(AppearancePageTest, ThePaletteRowFollowsTheModeAndModeChangesReveal) {
  common::waitForTask(fixture.controller.setThemeMode(AppThemeMode::light));
  open(recording());
  EXPECT_FALSE(page->paletteSection()->isVisible());
  tab(page->modeTabs(), 1);  // 深色
  EXPECT_EQ(state().themeMode, AppThemeMode::dark);
  EXPECT_TRUE(page->paletteSection()->isVisible());
  ASSERT_EQ(reveals.size(), 1u);
  EXPECT_EQ(reveals[0], AppThemeResolver::key(AppDarkPalette::blue, AppThemeMode::dark, brightness, "deep_space_blue"));
  tab(page->modeTabs(), 1);  // the same mode again: stored, no reveal
  EXPECT_EQ(reveals.size(), 1u);
  tab(page->paletteTabs(), 1);  // 深黑 in dark mode reveals
  EXPECT_EQ(state().darkPalette, AppDarkPalette::black);
  EXPECT_EQ(reveals.size(), 2u);
}

TEST_F(AppearancePageTest, ChangesThatKeepTheLookStartNoReveal) {
  open(recording());  // auto
  ASSERT_EQ(state().themeMode, AppThemeMode::auto_);
  tab(page->paletteTabs(), 1);  // auto under a light desktop: the key does not change
  EXPECT_EQ(state().darkPalette, AppDarkPalette::black);
  EXPECT_TRUE(reveals.empty());
  common::waitForTask(fixture.controller.setThemeMode(AppThemeMode::dark));
  brightness = PlatformBrightness::dark;
  tab(page->modeTabs(), 2);  // dark -> auto under a dark desktop
  EXPECT_EQ(state().themeMode, AppThemeMode::auto_);
  EXPECT_TRUE(reveals.empty());
}

// Both cards show their theme's cover in every look, never the empty surface.
TEST_F(AppearancePageTest, BothCardsShowTheirCovers) {
  for (bool dark : {false, true}) {
    open({}, dark);
    for (const QString id : {"deep_space_blue", "morning_pine"}) {
      ThemeCard* card = page->themeGrid()->card(id);
      ASSERT_NE(card, nullptr);
      EXPECT_TRUE(card->hasCover());
      const QImage shot = card->grab().toImage();
      const QColor surface = QColor::fromRgba(colorsOf(card).bg.surface);
      int covered = 0;
      for (int y = 10; y < card->height() - 40; y += 6)
        for (int x = 10; x < card->width() - 10; x += 6) covered += !testing::near(shot.pixelColor(x, y), surface, 10);
      EXPECT_GT(covered, 100) << id.toStdString();
    }
  }
}

TEST_F(AppearancePageTest, ATapOnTheOtherThemeCardSwitchesTheWindowAtOnce) {
  // The window as the root builds it: the page inside the theme transition, which follows the
  // settings state.
  testing::TestWindow host({600, 820});
  auto brightnessNow = PlatformBrightness::light;
  const SettingsState& s = state();
  auto* content = new AppearanceSettingsPage(fixture.controller, {});
  auto* transition = new AppThemeTransition(AppThemeResolver::keyForSettings(s, brightnessNow),
                                            AppThemeResolver::resolveSettings(s, brightnessNow), content, host.env,
                                            [](std::function<void()> f) { QTimer::singleShot(0, f); });
  transition->setParent(host.get());
  transition->setGeometry(host->rect());
  transition->show();
  QObject::connect(&fixture.controller, &SettingsController::stateChanged, transition,
                   [&](const SettingsState& next) {
                     transition->updateTheme(AppThemeResolver::keyForSettings(next, brightnessNow),
                                             AppThemeResolver::resolveSettings(next, brightnessNow));
                   });
  PageWindow::settle();
  ThemeCard* current = content->themeGrid()->card("deep_space_blue");
  ThemeCard* other = content->themeGrid()->card("morning_pine");
  ASSERT_TRUE(current && other);
  EXPECT_EQ(current->objectName(), "theme-card-deep_space_blue");
  EXPECT_TRUE(current->isSelected());
  testing::click(current);
  PageWindow::settle();
  EXPECT_EQ(state().themeId, "deep_space_blue");
  testing::click(other);
  PageWindow::settle();
  EXPECT_EQ(state().themeId, "morning_pine");
  EXPECT_TRUE(other->isSelected());
  EXPECT_FALSE(current->isSelected());
  EXPECT_EQ(AppThemeTransition::themeIdentity(transition->shownKey()), "morning_pine");
  EXPECT_FALSE(transition->switcher()->isAnimating());
  EXPECT_EQ(appColors(host.env->theme()).bg.page,
            appColors(AppThemeResolver::resolveSettings(state(), brightnessNow)).bg.page);

  // A mode change from the page is revealed by the window's switcher, from the middle of the
  // control used.
  tab(content->modeTabs(), 1);
  ThemeRevealSwitcher* switcher = transition->switcher();
  EXPECT_TRUE(switcher->isAnimating());
  EXPECT_EQ(switcher->key(), AppThemeResolver::keyForSettings(state(), brightnessNow));
  const QWidget* tabs = content->modeTabs();
  EXPECT_EQ(switcher->centre(), QRectF(tabs->mapTo(switcher, QPointF(0, 0)), QSizeF(tabs->size())).center());
  EXPECT_NE(switcher->centre(), QPointF(switcher->width() / 2.0, switcher->height() / 2.0));
}

TEST_F(AppearancePageTest, OtherSettingsDoNotTouchTheThemeGrid) {
  open();
  const int before = page->themeGrid()->selectionUpdates();
  common::waitForTask(fixture.controller.setToolWindowOpacity(0.7));
  common::waitForTask(fixture.controller.setThemeMode(AppThemeMode::dark));
  EXPECT_EQ(page->themeGrid()->selectionUpdates(), before);
  EXPECT_EQ(page->themeGrid()->cards().size(), 2);
}

struct OpacityCase {
  bool enabled;
  double stored;
  const char* selected;
};

TEST_F(AppearancePageTest, OpacityCirclesShowTheEffectiveOpacity) {
  open();
  ToolWindowAppearanceSetting* setting = page->toolWindowSetting();
  QStringList labels;
  for (ToolWindowOpacityCircle* c : setting->circles()) labels << c->label();
  EXPECT_EQ(labels, (QStringList{"100%", "90%", "80%", "70%", "60%", "自定义"}));
  EXPECT_NE(page->findChild<QWidget*>("tool-window-opacity-80%"), nullptr);
  const std::vector<OpacityCase> cases{
      {false, 0.8, "100%"}, {true, 0.8, "80%"}, {true, 0.85, "自定义"}, {false, 0.85, "100%"},
      {true, 0.05, "自定义"},  // shown as 0.1, which is no preset
      {true, 1.0, "100%"},
  };
  for (const OpacityCase& c : cases) {
    common::waitForTask(fixture.controller.setToolWindowTransparencyEnabled(c.enabled));
    common::waitForTask(fixture.controller.setToolWindowOpacity(c.stored));
    for (ToolWindowOpacityCircle* circle : setting->circles())
      EXPECT_EQ(circle->isSelected(), circle->label() == c.selected)
          << circle->label().toStdString() << " for " << c.enabled << "/" << c.stored;
  }
  EXPECT_DOUBLE_EQ(clampToolWindowOpacity(0.05), 0.1);
  EXPECT_DOUBLE_EQ(clampToolWindowOpacity(std::nan("")), 1.0);
  EXPECT_DOUBLE_EQ(clampToolWindowOpacity(3), 1.0);
}

TEST_F(AppearancePageTest, APresetStoresTheOpacityWithoutTurningTransparencyOn) {
  open();
  testing::click(page->toolWindowSetting()->circle("80%"));
  settleUntil([&] { return state().toolWindowOpacity == 0.8; });
  EXPECT_DOUBLE_EQ(state().toolWindowOpacity, 0.8);
  EXPECT_FALSE(state().toolWindowTransparencyEnabled);
  EXPECT_TRUE(page->toolWindowSetting()->circle("100%")->isSelected());
  testing::click(page->toolWindowSetting()->transparencySwitch());
  settleUntil([&] { return state().toolWindowTransparencyEnabled; });
  EXPECT_TRUE(page->toolWindowSetting()->circle("80%")->isSelected());
}

TEST_F(AppearancePageTest, TheCustomDialogAcceptsOnlyTenToHundred) {
  common::waitForTask(fixture.controller.setToolWindowTransparencyEnabled(true));
  common::waitForTask(fixture.controller.setToolWindowOpacity(0.85));
  open();
  struct Entry {
    const char* text;
    std::optional<double> stored;
  };
  for (const Entry& e : std::vector<Entry>{{"5", std::nullopt}, {"101", std::nullopt}, {"abc", std::nullopt},
                                           {" 10 ", 0.1}, {"100", 1.0}}) {
    testing::click(page->toolWindowSetting()->circle("自定义"));
    PageWindow::settle();
    ASSERT_FALSE(AppModalRoute::openRoutes(page).isEmpty());
    QPointer<AppModalRoute> route = AppModalRoute::openRoutes(page).last();
    auto* field = route->findChild<QLineEdit*>("percentage-input-field");
    ASSERT_NE(field, nullptr);
    if (e.stored == 0.1) {
      // Opens focused with the value selected, ready to be typed over.
      EXPECT_EQ(field->text(), "85");
      EXPECT_TRUE(field->hasFocus());
      EXPECT_EQ(field->selectedText(), "85");
    }
    field->setText(e.text);
    QTest::keyClick(field, Qt::Key_Return);
    PageWindow::settle();
    const bool open = route && !route->isClosed();
    EXPECT_EQ(open, !e.stored.has_value()) << e.text;
    if (e.stored) {
      settleUntil([&] { return state().toolWindowOpacity == *e.stored; });
      EXPECT_DOUBLE_EQ(state().toolWindowOpacity, *e.stored);
    } else {
      route->close();
      PageWindow::settle();
    }
  }
}

}  // namespace
}  // namespace app
