#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "app/core/foundation/theme/app_theme.h"
#include "app/features/settings/capture_selection_style_dialog.h"
#include "app/features/settings/screenshot_bubble_config_dialog.h"

namespace app {

class SegmentedTabs;
class SettingsController;
class SettingsSection;
class ThemeCardGrid;
class ToolWindowAppearanceSetting;
struct SettingsState;

struct AppearanceSettingsServices {
  // The desktop's brightness; none: light.
  std::function<PlatformBrightness()> brightness;
  // Reveals a look from a control; none: the window's theme transition reveals it.
  std::function<void(QWidget* origin, AppTheme theme, QString key)> reveal;
  CaptureSelectionServices captureSelection;
  // The user's bubble images; without a store "更换图标" does nothing.
  BubbleImageServices bubbleImages;
};

// Theme cards, theme mode and dark palette, and the further appearance settings.
class AppearanceSettingsPage : public QWidget {
  Q_OBJECT

 public:
  AppearanceSettingsPage(SettingsController& controller, AppearanceSettingsServices services,
                         QWidget* parent = nullptr);

  ThemeCardGrid* themeGrid() const { return grid_; }
  SegmentedTabs* modeTabs() const { return modeTabs_; }
  SegmentedTabs* paletteTabs() const { return paletteTabs_; }
  // The section of the "深色配色" row; hidden while the mode is light.
  SettingsSection* paletteSection() const { return paletteSection_; }
  ToolWindowAppearanceSetting* toolWindowSetting() const { return toolWindow_; }
  CaptureSelectionStyleSetting* captureSelectionSetting() const { return captureSelection_; }
  ScreenshotBubbleSetting* screenshotBubbleSetting() const { return bubble_; }

  void changeMode(const QString& name);
  void changePalette(const QString& name);

 private:
  struct Look {
    AppThemeMode mode;
    AppDarkPalette palette;
    QString themeId;
  };
  void apply(const SettingsState& state);
  void animateThemeChange(QWidget* origin, const Look& from, const Look& to);

  SettingsController& controller_;
  AppearanceSettingsServices services_;
  Look built_;
  ThemeCardGrid* grid_;
  SegmentedTabs* modeTabs_;
  SegmentedTabs* paletteTabs_;
  SettingsSection* paletteSection_;
  ToolWindowAppearanceSetting* toolWindow_;
  CaptureSelectionStyleSetting* captureSelection_;
  ScreenshotBubbleSetting* bubble_;
};

}  // namespace app
