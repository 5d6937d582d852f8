#include "app/core/foundation/theme/theme_messages.h"

#include <gtest/gtest.h>

#include "app/core/foundation/theme/app_theme_resolver.h"

namespace app {
namespace {

TEST(ThemeNativePayloadTest, AllBuiltInLooks) {
  struct Look {
    const char* themeId;
    AppThemeMode mode;
    AppDarkPalette palette;
  };
  const Look looks[] = {
      {"deep_space_blue", AppThemeMode::light, AppDarkPalette::blue},
      {"deep_space_blue", AppThemeMode::dark, AppDarkPalette::black},
      {"deep_space_blue", AppThemeMode::dark, AppDarkPalette::blue},
      {"morning_pine", AppThemeMode::light, AppDarkPalette::blue},
      {"morning_pine", AppThemeMode::dark, AppDarkPalette::black},
      {"morning_pine", AppThemeMode::dark, AppDarkPalette::blue},
  };
  const std::pair<const char*, std::array<std::int64_t, 6>> expected[] = {
      {"selectionStart", {0xFF4A93F7, 0xFF4A93F7, 0xFF4A93F7, 0xFF5AA77C, 0xFF5AA77C, 0xFF5AA77C}},
      {"selectionEnd", {0xFF3B82F6, 0xFF3B82F6, 0xFF3B82F6, 0xFF2F7657, 0xFF2F7657, 0xFF2F7657}},
      {"background", {0xFFFFFFFF, 0xFF131314, 0xFF1A1D24, 0xFFFFFFFF, 0xFF131314, 0xFF1A1D24}},
      {"foreground", {0xFF374151, 0xFFD6D6DA, 0xFFD1D5DB, 0xFF374151, 0xFFD6D6DA, 0xFFD1D5DB}},
      {"selectedForeground", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"switchOn", {0xFF3B82F6, 0xFF60A5FA, 0xFF60A5FA, 0xFF2E8060, 0xFF79C69A, 0xFF79C69A}},
      {"switchOff", {0xFFE2E8F0, 0xFF212122, 0xFF272A31, 0xFFE2E8F0, 0xFF212122, 0xFF272A31}},
      {"knob", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"separator", {0xFFE2E8F0, 0xFF212122, 0xFF272A31, 0xFFE2E8F0, 0xFF212122, 0xFF272A31}},
  };
  for (int look = 0; look < 6; ++look) {
    const Look& l = looks[look];
    const common::Json payload =
        themeNativePayload(AppThemeResolver::resolve(l.palette, l.mode, PlatformBrightness::light, QString(l.themeId)));
    ASSERT_EQ(payload.size(), 9u);
    int row = 0;
    for (const auto& [key, value] : payload.items()) {
      EXPECT_EQ(key, expected[row].first);
      EXPECT_TRUE(value.is_number_integer());
      EXPECT_EQ(value.get<std::int64_t>(), expected[row].second[look]) << l.themeId << " " << key;
      ++row;
    }
  }
  EXPECT_THROW(themeNativePayload(AppTheme{}), std::logic_error);
}

TEST(SecondaryThemeTest, PayloadFallbacks) {
  struct Case {
    common::Json payload;
    const AppColorsScheme* scheme;
  };
  const auto pine = [](bool dark, bool black) { return MorningPineColors::resolve(dark, black).get(); };
  const auto deep = [](bool dark, bool black) { return DeepSpaceColors::resolve(dark, black).get(); };
  const Case cases[] = {
      {{{"themeMode", "dark"}, {"darkPalette", "black"}, {"themeId", "morning_pine"}, {"platformBrightness", "light"}},
       pine(true, true)},
      {common::Json::object(), deep(true, false)},
      {nullptr, deep(true, false)},
      {{{"themeMode", "auto"}}, deep(true, false)},
      {{{"themeMode", "auto"}, {"platformBrightness", "light"}}, deep(false, false)},
      {{{"themeMode", "auto"}, {"platformBrightness", "LIGHT"}}, deep(true, false)},
      {{{"themeId", 7}, {"themeMode", "light"}}, deep(false, false)},
      {{{"themeId", "sunset"}, {"themeMode", "light"}}, deep(false, false)},
      {{{"themeMode", "Dark"}, {"platformBrightness", "light"}}, deep(false, false)},
      {{{"themeMode", " dark"}, {"platformBrightness", "light"}}, deep(false, false)},
      {{{"themeMode", "dark"}, {"darkPalette", "Black"}}, deep(true, false)},
      {{{"themeMode", 1}, {"darkPalette", true}, {"extra", "ignored"}, {"platformBrightness", "light"}},
       deep(false, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(secondaryThemeFromPayload(c.payload).colors.get(), c.scheme) << c.payload.dump();

  const common::Json built =
      secondaryThemePayload("morning_pine", AppThemeMode::auto_, AppDarkPalette::black, PlatformBrightness::dark);
  EXPECT_EQ(common::writeJson(built),
            R"({"themeId":"morning_pine","themeMode":"auto","darkPalette":"black","platformBrightness":"dark"})");
  EXPECT_EQ(secondaryThemeFromPayload(built).colors.get(), pine(true, true));
}

TEST(SecondaryThemeTest, EveryUpdateNotifies) {
  SecondaryThemeUpdates updates;
  EXPECT_FALSE(updates.value().has_value());
  int notified = 0;
  QObject::connect(&updates, &SecondaryThemeUpdates::changed, [&] { ++notified; });
  const common::Json payload = {{"themeMode", "dark"}};
  updates.apply(payload);
  updates.apply(payload);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(*updates.value(), payload);
}

}  // namespace
}  // namespace app
