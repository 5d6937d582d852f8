#include <gtest/gtest.h>

#include <cmath>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/foundation/theme/theme_registry.h"

namespace app {
namespace {

using S = InteractionState;

TEST(ThemeRegistryTest, ResolvesExactIdsAndFallsBack) {
  EXPECT_EQ(ThemeRegistry::themes().size(), 2);
  EXPECT_EQ(ThemeRegistry::resolve(QString("morning_pine")).id, "morning_pine");
  for (const std::optional<QString>& id : {std::optional<QString>("Morning_pine"), std::optional<QString>(""),
                                           std::optional<QString>("sunset"), std::optional<QString>()}) {
    EXPECT_EQ(ThemeRegistry::resolve(id).id, "deep_space_blue");
  }
  EXPECT_EQ(ThemeRegistry::byId(QString("sunset")), nullptr);
  EXPECT_EQ(ThemeRegistry::resolve(QString("morning_pine")).petLabel, "熊猫");
  EXPECT_EQ(ThemeRegistry::defaultTheme().artwork.bubble.asset(ScreenshotBubblePetState::satisfied),
            "assets/themes/deep_space_blue/bubble/gazelle_leap.webp");
}

TEST(ThemeRegistryTest, SchemeChoiceAndSharedRecords) {
  const ThemeDefinition& pine = ThemeRegistry::resolve(QString("morning_pine"));
  EXPECT_EQ(pine.colors(false, true).get(), pine.colors(false, false).get());
  EXPECT_EQ(pine.colors(true, true).get(), pine.colors(true, true).get());
  EXPECT_NE(pine.colors(true, true).get(), pine.colors(true, false).get());
  EXPECT_EQ(pine.colors(true, true)->nav.selectedBackground, 0x333C8D63u);
  EXPECT_EQ(pine.colors(true, false)->nav.selectedBackground, 0x333D936Au);
  const ThemeDefinition& deep = ThemeRegistry::defaultTheme();
  EXPECT_EQ(deep.colors(true, true)->border.normal, 0x1AFFFFFFu);
  EXPECT_EQ(deep.colors(true, false)->border.normal, 0x14FFFFFFu);
  const ThemeControls light = deep.controls(false, false);
  EXPECT_EQ(light.accent, 0xFF3B82F6u);
  EXPECT_EQ(light.off, 0xFFE2E8F0u);
  EXPECT_EQ(light.disabled, withAlpha(0xFF6B7280, 0.35));
  EXPECT_EQ(light.active, deep.chrome->accent);
}

TEST(ThemeControlsTest, PrimaryGradientOverlays) {
  const ThemeControls c = DeepSpaceControls::resolve(false, false);
  const auto plain = c.primaryGradient(QList<S>{});
  EXPECT_EQ(plain.start, 0xFF4A93F7u);
  EXPECT_EQ(plain.end, 0xFF3B82F6u);
  const auto both = c.primaryGradient(QList<S>{S::hovered, S::pressed});
  EXPECT_EQ(both.start, compositeOver(0x18000000, 0xFF4A93F7));
  EXPECT_EQ(c.primaryGradient(QList<S>{S::hovered}).end, compositeOver(0x14FFFFFF, 0xFF3B82F6));
  EXPECT_NE(both.start, plain.start);
  const ThemeControls copy = c.copyWith();
  EXPECT_EQ(copy.accent, c.accent);
  EXPECT_EQ(copy.danger, c.danger);
  EXPECT_EQ(c.copyWith({.accent = 0xFF000001}).accent, 0xFF000001u);
}

TEST(ThemeLerpTest, EndsAndArtworkSwitch) {
  const ThemeChrome& a = *ThemeRegistry::defaultTheme().chrome;
  const ThemeChrome& b = *ThemeRegistry::resolve(QString("morning_pine")).chrome;
  EXPECT_EQ(a.lerp(b, 0).accent, a.accent);
  EXPECT_EQ(a.lerp(b, 1).accent, b.accent);
  EXPECT_EQ(a.lerp(b, 0.49).peekingArtwork, a.peekingArtwork);
  EXPECT_EQ(a.lerp(b, 0.5).peekingArtwork, b.peekingArtwork);
  EXPECT_EQ(a.lerp(b, 0.5).accountArt.guestLight, b.accountArt.guestLight);
  EXPECT_EQ(lerpColor(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
  const AppColorsScheme& light = *DeepSpaceColors::resolve(false, false);
  const AppColorsScheme& dark = *DeepSpaceColors::resolve(true, true);
  EXPECT_EQ(light.lerp(dark, 1).border.normal, dark.border.normal);
  EXPECT_EQ(light.lerp(dark, 0).brand.neutral, light.brand.neutral);
  const ThemeAccountPalette& p = ThemeRegistry::defaultTheme().accountPalette;
  EXPECT_EQ(p[ThemeAccountColor::normalDarkStart], 0xFF17293Cu);
  EXPECT_EQ(p.lerp(ThemeRegistry::themes()[1]->accountPalette, 0)[ThemeAccountColor::guestShadow], 0x12284A70u);
}

TEST(AppThemeResolverTest, Keys) {
  using M = AppThemeMode;
  using P = AppDarkPalette;
  using B = PlatformBrightness;
  struct Case {
    P palette;
    M mode;
    B brightness;
    std::optional<QString> id;
    const char* key;
  };
  const Case cases[] = {
      {P::black, M::auto_, B::dark, std::nullopt, "dark:black"},
      {P::black, M::auto_, B::light, std::nullopt, "light"},
      {P::black, M::light, B::dark, QString("deep_space_blue"), "light"},
      {P::blue, M::dark, B::light, QString("morning_pine"), "morning_pine:dark:blue"},
      {P::black, M::dark, B::light, QString("morning_pine"), "morning_pine:dark:black"},
      {P::blue, M::light, B::dark, QString("morning_pine"), "morning_pine:light"},
      {P::blue, M::dark, B::dark, QString("sunset"), "dark:blue"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppThemeResolver::key(c.palette, c.mode, c.brightness, c.id), c.key);

  const AppTheme autoDark = AppThemeResolver::resolve(P::black, M::auto_, B::dark, std::nullopt);
  EXPECT_EQ(autoDark.colors.get(), DeepSpaceColors::resolve(true, true).get());
  EXPECT_EQ(autoDark.brightness, B::dark);
  const AppTheme light = AppThemeResolver::resolve(P::black, M::light, B::dark, std::nullopt);
  EXPECT_EQ(light.colors.get(), DeepSpaceColors::resolve(false, false).get());
  EXPECT_EQ(light.primary, light.controls->accent);
  EXPECT_EQ(light.error, 0xFFEF4444u);
  const AppTheme unknown = AppThemeResolver::resolve(P::blue, M::dark, B::dark, QString("sunset"));
  EXPECT_EQ(unknown.colors.get(), DeepSpaceColors::resolve(true, false).get());
}

TEST(AppThemeTest, ControlStatesAndAccessorFallbacks) {
  const AppTheme t = AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::light, PlatformBrightness::light, {});
  EXPECT_EQ(t.controlColor({S::disabled, S::selected}), t.controls->disabled);
  EXPECT_EQ(t.controlColor({S::selected}), t.controls->accent);
  EXPECT_EQ(t.controlColor({}), t.controls->off);
  EXPECT_FALSE(t.checkboxBorder({S::selected}).has_value());
  const auto border = t.checkboxBorder({S::disabled});
  ASSERT_TRUE(border.has_value());
  EXPECT_EQ(border->width, 1.5);
  EXPECT_EQ(border->color, t.controls->disabled);

  AppTheme bare;
  EXPECT_THROW(appColors(bare), std::logic_error);
  EXPECT_EQ(&appThemeChrome(bare), ThemeRegistry::defaultTheme().chrome.get());
  bare.brightness = PlatformBrightness::dark;
  EXPECT_EQ(appThemeControls(bare).accent, 0xFF60A5FAu);  // the dark-blue scheme of the default theme
  bare.colors = MorningPineColors::resolve(false, false);
  EXPECT_EQ(appThemeControls(bare).accent, 0xFF2E8060u);
  EXPECT_EQ(appThemeControls(bare).active, 0xFF60A5FAu);  // the fallback chrome's accent
}

double relativeLuminance(QRgb c) {
  auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// `over` composited on `under`, both opaque afterwards.
QRgb onTop(QRgb over, QRgb under) {
  const double a = qAlpha(over) / 255.0;
  auto mix = [a](int o, int u) { return int(std::lround(o * a + u * (1 - a))); };
  return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)), mix(qBlue(over), qBlue(under)));
}

TEST(AppThemeTest, ControlStylesFollowTheScheme) {
  const AppTheme t = AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::light, PlatformBrightness::light, {});
  const AppColorsScheme& c = *t.colors;
  EXPECT_EQ(t.textField.radius, 6);
  EXPECT_EQ(t.textField.border, c.border.normal);
  EXPECT_EQ(t.textField.borderWidth, 1);
  EXPECT_EQ(t.textField.focusBorder, c.border.focus);
  EXPECT_EQ(t.textField.focusBorderWidth, 1.4);
  EXPECT_EQ(t.textField.paddingHorizontal, 16);
  EXPECT_EQ(t.textField.paddingVertical, 12);
  EXPECT_EQ(t.raisedButton.background, c.brand.primary);
  EXPECT_EQ(t.raisedButton.foreground, c.text.onPrimary);
  EXPECT_EQ(t.raisedButton.radius, 8);
  EXPECT_EQ(t.textButton.background, 0u);
  EXPECT_EQ(t.textButton.foreground, c.brand.primary);
  EXPECT_EQ(t.divider.color, c.divider.normal);
  EXPECT_EQ(t.divider.thickness, 1);
  EXPECT_EQ(t.slider.activeTrack, t.controls->accent);
  EXPECT_EQ(t.slider.thumb, t.controls->accent);
  EXPECT_EQ(t.slider.inactiveTrack, t.controls->off);
  EXPECT_EQ(qAlpha(t.slider.overlay), 31);  // 0.12
  EXPECT_EQ(t.slider.overlay & 0xFFFFFF, t.controls->accent & 0xFFFFFF);
  EXPECT_EQ(t.progress, t.controls->accent);
}

// A pre-selected value of a text field is readable in every look: at least 4.5:1 against its fill.
TEST(AppThemeTest, SelectedTextIsReadableInEveryLook) {
  for (const ThemeDefinition* theme : ThemeRegistry::themes()) {
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
      for (AppDarkPalette palette : {AppDarkPalette::blue, AppDarkPalette::black}) {
        const AppTheme t = AppThemeResolver::resolve(palette, mode, PlatformBrightness::light, theme->id);
        const QRgb fill = onTop(t.textField.selection, t.colors->bg.card);
        const double a = relativeLuminance(fill), b = relativeLuminance(t.textField.selectedText);
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        EXPECT_GE(ratio, 4.5) << theme->id.toStdString() << " " << themeModeName(mode).toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace app
