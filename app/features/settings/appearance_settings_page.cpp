#include "app/features/settings/appearance_settings_page.h"

#include <QVBoxLayout>

#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/settings_icons.h"
#include "app/features/settings/theme_card.h"
#include "app/features/settings/tool_window_appearance_setting.h"
#include "app/shared/theme/app_theme_transition.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"

namespace app {
namespace {

SegmentedTabs* tabs(QList<SegmentedTabsItem> items, QString selected, std::function<void(const QString&)> onChanged) {
  SegmentedTabsParams params;
  params.items = std::move(items);
  params.selected = std::move(selected);
  params.onChanged = std::move(onChanged);
  params.padding = {};
  params.gap = 0;
  params.iconSize = 14;
  params.fontSize = 12;
  params.expand = false;
  return new SegmentedTabs(std::move(params));
}

QWidget* gap(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  return w;
}

// The window's theme transition reveals the look, from the middle of the control used, so that
// it finds the window already showing it when the settings state arrives.
void revealInWindow(QWidget* origin, AppTheme theme, QString key) {
  for (QWidget* w = origin; w; w = w->parentWidget()) {
    if (auto* transition = qobject_cast<AppThemeTransition*>(w)) {
      ThemeRevealSwitcher* switcher = transition->switcher();
      switcher->change(std::move(theme), std::move(key), {},
                       QRectF(origin->mapTo(switcher, QPointF(0, 0)), QSizeF(origin->size())).center());
      return;
    }
  }
}

}  // namespace

AppearanceSettingsPage::AppearanceSettingsPage(SettingsController& controller, AppearanceSettingsServices services,
                                               QWidget* parent)
    : QWidget(parent), controller_(controller), services_(std::move(services)) {
  const SettingsState& state = controller_.state();
  built_ = {state.themeMode, state.darkPalette, state.themeId};
  grid_ = new ThemeCardGrid(controller_);
  modeTabs_ = tabs({{QStringLiteral("light"), QStringLiteral("浅色"), SettingsIcons::sun()},
                    {QStringLiteral("dark"), QStringLiteral("深色"), SettingsIcons::moon()},
                    {QStringLiteral("auto"), QStringLiteral("自动"), SettingsIcons::autoBrightness()}},
                   themeModeName(state.themeMode), [this](const QString& v) { changeMode(v); });
  paletteTabs_ = tabs({{QStringLiteral("blue"), QStringLiteral("浅黑"), {}},
                       {QStringLiteral("black"), QStringLiteral("深黑"), {}}},
                      darkPaletteName(state.darkPalette), [this](const QString& v) { changePalette(v); });
  auto* themeRows = new SettingsModule(
      {new SettingsRow({QStringLiteral("主题模式"), {}, SettingsIcons::palette(), AppIconMotion::pulse}, modeTabs_),
       new SettingsRow({QStringLiteral("深色配色"), {}, SettingsIcons::paintBucket(), AppIconMotion::pop},
                       paletteTabs_)});
  paletteSection_ = themeRows->sections().value(1);
  toolWindow_ = new ToolWindowAppearanceSetting(controller_);
  captureSelection_ = new CaptureSelectionStyleSetting(controller_, services_.captureSelection);
  bubble_ = new ScreenshotBubbleSetting(controller_, services_.bubbleImages);
  auto* further = new SettingsModule({captureSelection_, bubble_, toolWindow_});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      new SettingsPageShell(QStringLiteral("外观与主题"), {gap(8), grid_, gap(12), themeRows, gap(12), further}));
  apply(state);
  connect(&controller_, &SettingsController::stateChanged, this, &AppearanceSettingsPage::apply);
}

void AppearanceSettingsPage::apply(const SettingsState& state) {
  built_ = {state.themeMode, state.darkPalette, state.themeId};
  modeTabs_->setSelected(themeModeName(state.themeMode));
  paletteTabs_->setSelected(darkPaletteName(state.darkPalette));
  if (paletteSection_) paletteSection_->setVisible(state.themeMode != AppThemeMode::light);
}

void AppearanceSettingsPage::changeMode(const QString& name) {
  const std::optional<AppThemeMode> mode = themeModeFromName(name);
  if (!mode) return;
  const Look from = built_;
  runReportingFailure(this, controller_.setThemeMode(*mode));
  animateThemeChange(modeTabs_, from, {*mode, from.palette, from.themeId});
}

void AppearanceSettingsPage::changePalette(const QString& name) {
  const std::optional<AppDarkPalette> palette = darkPaletteFromName(name);
  if (!palette) return;
  const Look from = built_;
  runReportingFailure(this, controller_.setDarkPalette(*palette));
  animateThemeChange(paletteTabs_, from, {from.mode, *palette, from.themeId});
}

void AppearanceSettingsPage::animateThemeChange(QWidget* origin, const Look& from, const Look& to) {
  const PlatformBrightness brightness = services_.brightness ? services_.brightness() : PlatformBrightness::light;
  const QString newKey = AppThemeResolver::key(to.palette, to.mode, brightness, to.themeId);
  const QString oldKey = AppThemeResolver::key(from.palette, from.mode, brightness, from.themeId);
  if (newKey == oldKey) return;
  AppTheme theme = AppThemeResolver::resolve(to.palette, to.mode, brightness, to.themeId);
  if (services_.reveal) services_.reveal(origin, std::move(theme), newKey);
  else revealInWindow(origin, std::move(theme), newKey);
}

}  // namespace app
