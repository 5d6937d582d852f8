#include "app/core/foundation/theme/theme_registry.h"

namespace app {
namespace {

// clang-format off
const AppColorsScheme kDeepSpaceLight{
    {0xFFF2F4F8, 0xFFFFFFFF, 0xFFF8FAFC, 0xFFF2F4F8, 0xFFFFFFFF, 0xFFFFFFFF},  // bg
    {0xFF6B7280, 0xFF3B82F6, 0xFFCBD5E1},  // icon
    {0xFFEFF6FF, 0xFF3B82F6},  // nav
    {0xFF1A1D24, 0xFF374151, 0xFF1A1D24, 0xFF6B7280, 0xFF9CA3AF, 0xFFFFFFFF, 0xFF64748B},  // text
    {0xFF1677FF, 0xFF3B82F6, 0xFF2563EB, 0xFF1D4ED8, 0x263B82F6, 0xFF22C55E, 0xFFDCFCE7, 0xFF15803D, 0xFFF59E0B, 0xFFDBEAFE, 0xFF1E40AF, 0xFFEF4444, 0xFFFEE2E2, 0xFFDC2626, 0x14EF4444, 0xFF8B5CF6, 0xFFF97316, 0xFFF0FDF4, 0xFFFFF7ED, 0xFF9A3412, 0xFFDDE3ED},  // brand
    {0xFFE2E8F0, 0xFFF1F5F9, 0xFFEEF2F6},  // divider
    {0x0F000000, 0xFFE2E8F0, 0xFF3B82F6},  // border
};
const AppColorsScheme kDeepSpaceDarkBlack{
    {0xFF0B0B0C, 0xFF131314, 0xFF1B1B1E, 0xFF1B1B1E, 0xFF0B0B0C, 0xFF202024},  // bg
    {0xFF9CA3AF, 0xFF60A5FA, 0xFFCBD5E1},  // icon
    {0x263B82F6, 0xFF60A5FA},  // nav
    {0xFFECECF0, 0xFFD6D6DA, 0xFFECECF0, 0xFF9A9AA2, 0xFF8E8E96, 0xFFFFFFFF, 0xFF9A9AA2},  // text
    {0xFF1677FF, 0xFF60A5FA, 0xFF3B82F6, 0xFF2563EB, 0x263B82F6, 0xFF22C55E, 0x2622C55E, 0xFF86EFAC, 0xFFF59E0B, 0x263B82F6, 0xFF93C5FD, 0xFFEF4444, 0x26EF4444, 0xFFFCA5A5, 0x26EF4444, 0xFFA78BFA, 0xFFFB923C, 0x2616A34A, 0x26F59E0B, 0xFFFCD34D, 0xFF3A414E},  // brand
    {0x0FFFFFFF, 0x0AFFFFFF, 0x0FFFFFFF},  // divider
    {0x0FFFFFFF, 0x1AFFFFFF, 0xFF60A5FA},  // border
};
const AppColorsScheme kDeepSpaceDarkBlue{
    {0xFF0F1115, 0xFF1A1D24, 0xFF252932, 0xFF252932, 0xFF0F1115, 0xFF252932},  // bg
    {0xFF9CA3AF, 0xFF60A5FA, 0xFFCBD5E1},  // icon
    {0x263B82F6, 0xFF60A5FA},  // nav
    {0xFFE5E7EB, 0xFFD1D5DB, 0xFFE5E7EB, 0xFF9CA3AF, 0xFF9CA3AF, 0xFFFFFFFF, 0xFF9CA3AF},  // text
    {0xFF1677FF, 0xFF60A5FA, 0xFF3B82F6, 0xFF2563EB, 0x263B82F6, 0xFF22C55E, 0x2622C55E, 0xFF86EFAC, 0xFFF59E0B, 0x263B82F6, 0xFF93C5FD, 0xFFEF4444, 0x26EF4444, 0xFFFCA5A5, 0x26EF4444, 0xFFA78BFA, 0xFFFB923C, 0x2616A34A, 0x26F59E0B, 0xFFFCD34D, 0xFF3A414E},  // brand
    {0x0FFFFFFF, 0x0AFFFFFF, 0x0FFFFFFF},  // divider
    {0x14FFFFFF, 0x14FFFFFF, 0xFF60A5FA},  // border
};
const AppColorsScheme kMorningPineLight{
    {0xFFF2F4F8, 0xFFFFFFFF, 0xFFF8FAFC, 0xFFF2F4F8, 0xFFFFFFFF, 0xFFFFFFFF},  // bg
    {0xFF6B7280, 0xFF2E8060, 0xFFCBD5E1},  // icon
    {0xFFDDECE0, 0xFF2E8060},  // nav
    {0xFF1A1D24, 0xFF374151, 0xFF1A1D24, 0xFF6B7280, 0xFF9CA3AF, 0xFFFFFFFF, 0xFF64748B},  // text
    {0xFF2D7657, 0xFF2E8060, 0xFF2F7759, 0xFF245E45, 0x263B8B68, 0xFF4C956B, 0xFFDDEFE2, 0xFF2E704B, 0xFFB8873C, 0xFFF6ECD5, 0xFF866125, 0xFFB95E58, 0xFFF5E1DF, 0xFF984741, 0x14B95E58, 0xFF6D7FB0, 0xFF6E9A86, 0xFFE2F0E5, 0xFFF5EBD9, 0xFF785D31, 0xFFC9DCCB},  // brand
    {0xFFE2E8F0, 0xFFF1F5F9, 0xFFEEF2F6},  // divider
    {0x0F000000, 0xFFE2E8F0, 0xFF2E8060},  // border
};
AppColorsScheme morningPineDarkBlack() {
  return {
    {0xFF0B0B0C, 0xFF131314, 0xFF1B1B1E, 0xFF1B1B1E, 0xFF0B0B0C, 0xFF202024},  // bg
    {0xFF9CA3AF, 0xFF79C69A, 0xFFCBD5E1},  // icon
    {0x333C8D63, 0xFF79C69A},  // nav
    {0xFFECECF0, 0xFFD6D6DA, 0xFFECECF0, 0xFF9A9AA2, 0xFF8E8E96, 0xFFFFFFFF, 0xFF9A9AA2},  // text
    {0xFF69B88B, 0xFF79C69A, 0xFF5EAE80, 0xFF4B956C, 0x3379C69A, 0xFF76C592, 0x3376C592, 0xFFB7E5C6, 0xFFD2AA64, 0x33D2AA64, 0xFFF0D39C, 0xFFE28B82, 0x33E28B82, 0xFFFFB5AD, 0x33E28B82, 0xFFABB9E4, 0xFF9FC6B0, 0x332E8653, 0x33B78C4A, 0xFFF2D89E, 0xFF466B55},  // brand
    {0x0FFFFFFF, 0x0AFFFFFF, 0x0FFFFFFF},  // divider
    {0x14FFFFFF, 0x14FFFFFF, 0xFF79C69A},  // border
  };
}
const AppColorsScheme kMorningPineDarkBlue{
    {0xFF0F1115, 0xFF1A1D24, 0xFF252932, 0xFF252932, 0xFF0F1115, 0xFF252932},  // bg
    {0xFF9CA3AF, 0xFF79C69A, 0xFFCBD5E1},  // icon
    {0x333D936A, 0xFF79C69A},  // nav
    {0xFFE5E7EB, 0xFFD1D5DB, 0xFFE5E7EB, 0xFF9CA3AF, 0xFF9CA3AF, 0xFFFFFFFF, 0xFF9CA3AF},  // text
    {0xFF69B88B, 0xFF79C69A, 0xFF5EAE80, 0xFF4B956C, 0x3379C69A, 0xFF76C592, 0x3376C592, 0xFFB7E5C6, 0xFFD2AA64, 0x33D2AA64, 0xFFF0D39C, 0xFFE28B82, 0x33E28B82, 0xFFFFB5AD, 0x33E28B82, 0xFFABB9E4, 0xFF9FC6B0, 0x332E8653, 0x33B78C4A, 0xFFF2D89E, 0xFF466B55},  // brand
    {0x0FFFFFFF, 0x0AFFFFFF, 0x0FFFFFFF},  // divider
    {0x14FFFFFF, 0x14FFFFFF, 0xFF79C69A},  // border
};
// clang-format on

std::shared_ptr<const AppColorsScheme> shared(const AppColorsScheme& scheme) {
  // The constants live for the whole program; the pointer only shares them.
  return std::shared_ptr<const AppColorsScheme>(&scheme, [](const AppColorsScheme*) {});
}

std::shared_ptr<const AppColorsScheme> pick(bool dark, bool blackPalette, const AppColorsScheme& light,
                                            const AppColorsScheme& darkBlue,
                                            const std::function<std::shared_ptr<const AppColorsScheme>()>& darkBlack) {
  if (!dark) return shared(light);
  return blackPalette ? darkBlack() : shared(darkBlue);
}

const ThemeChrome kDeepSpaceChrome{
    0xF21B1D21, 0xF72D3036, 0x17FFFFFF, 0x26FFFFFF, 0x4DFFFFFF, 0xFFF0F3F9, 0xFFD0D5E2, 0xFF60A5FA, 0xFF60A5FA,
    0xFF8AB4F8, 0xE61E2025, 0x24FFFFFF, 0xFF45494E, 0x00FFFFFF, 0xFF4A93F7, 0xFF3B82F6, 0x66000000,
    std::nullopt, std::nullopt, std::nullopt,
    {"assets/themes/deep_space_blue/account/gazelle_guest_light.webp",
     "assets/themes/deep_space_blue/account/gazelle_normal_light.webp",
     "assets/themes/deep_space_blue/account/gazelle_guest_dark.webp",
     "assets/themes/deep_space_blue/account/gazelle_normal_dark.webp"}};

const ThemeChrome kMorningPineChrome{
    0xF21B1D21, 0xF72D3036, 0x17FFFFFF, 0x26FFFFFF, 0x6679C69A, 0xFFF0F3F9, 0xFFD0D5E2, 0xFF79C69A, 0xFF79C69A,
    0xFFB7E5C6, 0xE61E2025, 0x24FFFFFF, 0xFF45494E, 0x5279C69A, 0xFF5AA77C, 0xFF2F7657, 0x66000000,
    QString("assets/themes/morning_pine/login_awake.webp"), QString("assets/themes/morning_pine/login_bamboo_foliage.webp"),
    QString("assets/themes/morning_pine/tool_peeking.webp"),
    {"assets/themes/morning_pine/account/panda_guest_light.webp",
     "assets/themes/morning_pine/account/panda_normal_light.webp",
     "assets/themes/morning_pine/account/panda_guest_dark.webp",
     "assets/themes/morning_pine/account/panda_normal_dark.webp"}};

// The account card colours from the nine that tell one theme's card from another's (guest
// shadow, the dark and light gradients, the two borders); every other role is derived from them,
// so titles stay readable on their gradient and shadows stay soft.
ThemeAccountPalette accountPalette(const std::array<QRgb, 9>& telling) {
  using C = ThemeAccountColor;
  const QRgb darkStart = telling[1], darkMid = telling[2], lightEnd = telling[6], darkBorder = telling[7],
             lightBorder = telling[8];
  const auto alpha = [](QRgb color, int a) { return (QRgb(a) << 24) | (color & 0xFFFFFF); };
  std::array<QRgb, ThemeAccountPalette::kSize> colors{};
  const auto set = [&colors](C key, QRgb value) { colors[static_cast<std::size_t>(key)] = value; };
  const C telling9[] = {C::guestShadow,      C::normalDarkStart,  C::normalDarkMid,    C::normalDarkEnd,   C::normalLightStart,
                        C::normalLightMid,   C::normalLightEnd,   C::normalDarkBorder, C::normalLightBorder};
  for (std::size_t i = 0; i < telling.size(); ++i) set(telling9[i], telling[i]);
  set(C::normalDarkShadow, 0x52000000);
  set(C::normalLightShadow, alpha(lightEnd, 0x8C));
  set(C::normalLightHighlight, 0xB3FFFFFF);
  set(C::normalDarkTitle, 0xFFF3F8FC);
  set(C::normalLightTitle, darkStart);
  set(C::normalDarkSubtitle, 0xB3F3F8FC);
  set(C::normalLightSubtitle, alpha(darkStart, 0xB3));
  set(C::normalDarkBadgeText, 0xFFF3F8FC);
  set(C::normalLightBadgeText, darkStart);
  set(C::normalDarkBadgeFill, alpha(darkBorder, 0x33));
  set(C::normalLightBadgeFill, 0x99FFFFFF);
  set(C::normalActionMid, darkMid);
  set(C::normalActionShadow, alpha(darkMid, 0x40));
  set(C::normalActionText, 0xFFFFFFFF);
  set(C::normalBadgeBorder, lightBorder);
  set(C::normalAvatarFillLight, 0xFFFFFFFF);
  set(C::normalAvatarFillDark, darkMid);
  for (const C glow : {C::normalDarkGlowTop, C::normalDarkGlowBottom}) set(glow, alpha(darkBorder, 0x40));
  for (const C glow : {C::normalLightGlowTop, C::normalLightGlowBottom}) set(glow, 0x80FFFFFF);
  for (const C fade : {C::normalDarkGlowTopEnd, C::normalDarkGlowBottomEnd, C::normalLightGlowTopEnd, C::normalLightGlowBottomEnd})
    set(fade, 0x00FFFFFF);
  for (const C arc : {C::normalDarkArc, C::normalDarkArcInner, C::normalDarkArcOuter}) set(arc, alpha(darkBorder, 0x59));
  for (const C arc : {C::normalLightArc, C::normalLightArcInner, C::normalLightArcOuter}) set(arc, alpha(lightBorder, 0x99));
  set(C::normalDarkAvatarBorder, darkBorder);
  set(C::normalLightAvatarBorder, lightBorder);
  set(C::normalDarkAvatarShadow, 0x4D000000);
  set(C::normalLightAvatarShadow, alpha(lightEnd, 0xB3));
  return ThemeAccountPalette(colors);
}

ThemeDefinition deepSpaceBlue() {
  const QString bubble = "assets/themes/deep_space_blue/bubble/";
  ThemeArtwork artwork;
  artwork.bubble.paths = {bubble + "gazelle_resting.webp", bubble + "gazelle_alert.webp", bubble + "gazelle_alert.webp",
                          bubble + "gazelle_ready.webp",   bubble + "gazelle_running.webp", bubble + "gazelle_leap.webp",
                          bubble + "gazelle_landing.webp", bubble + "gazelle_running.webp",
                          bubble + "gazelle_running.webp"};
  artwork.storyPet = false;
  artwork.guestLight = "assets/themes/deep_space_blue/account/gazelle_guest_light.webp";
  artwork.guestDark = "assets/themes/deep_space_blue/account/gazelle_guest_dark.webp";
  return {artwork,
          "蓝色气泡",
          "羚羊",
          accountPalette({0x12284A70, 0xFF17293C, 0xFF1E4258, 0xFF131F2E, 0xFFEEFAFF, 0xFFCDEEFB, 0xFFB6E0F1,
                          0x246EB4DC, 0xFFB4DCEE}),
          &DeepSpaceControls::resolve,
          "deep_space_blue",
          "深空守望",
          "assets/themes/deep_space_blue/theme_cover.webp",
          std::shared_ptr<const ThemeChrome>(&kDeepSpaceChrome, [](const ThemeChrome*) {}),
          &DeepSpaceColors::resolve};
}

ThemeDefinition morningPine() {
  const QString dir = "assets/themes/morning_pine/";
  ThemeArtwork artwork;
  artwork.bubble.paths = {dir + "panda_sleeping.webp", dir + "panda_awake.webp",     dir + "panda_waking.webp",
                          dir + "panda_waking.webp",   dir + "panda_eating.webp",    dir + "panda_satisfied.webp",
                          dir + "panda_awake.webp",    dir + "panda_step.webp",      dir + "panda_step_alt.webp"};
  artwork.storyPet = true;
  artwork.guestLight = artwork.guestDark = dir + "login_awake.webp";
  artwork.peekingLight = artwork.peekingDark = dir + "tool_peeking.webp";
  return {artwork,
          "绿色气泡",
          "熊猫",
          accountPalette({0x12285A46, 0xFF173C2C, 0xFF1E5842, 0xFF132E22, 0xFFEEFFF5, 0xFFCDFBE0, 0xFFB6F1D0,
                          0x246EDCA4, 0xFFB4EECB}),
          &MorningPineControls::resolve,
          "morning_pine",
          "晨雾竹影",
          "assets/themes/morning_pine/theme_cover.webp",
          std::shared_ptr<const ThemeChrome>(&kMorningPineChrome, [](const ThemeChrome*) {}),
          &MorningPineColors::resolve};
}

}  // namespace

std::shared_ptr<const AppColorsScheme> DeepSpaceColors::resolve(bool dark, bool blackPalette) {
  return pick(dark, blackPalette, kDeepSpaceLight, kDeepSpaceDarkBlue, [] { return shared(kDeepSpaceDarkBlack); });
}

std::shared_ptr<const AppColorsScheme> MorningPineColors::resolve(bool dark, bool blackPalette) {
  return pick(dark, blackPalette, kMorningPineLight, kMorningPineDarkBlue, [] {
    // Built at its first use and kept.
    static const auto scheme = std::make_shared<const AppColorsScheme>(morningPineDarkBlack());
    return scheme;
  });
}

ThemeControls DeepSpaceControls::resolve(bool dark, bool blackPalette) {
  return ThemeControls::fromScheme(*DeepSpaceColors::resolve(dark, blackPalette), kDeepSpaceChrome);
}

ThemeControls MorningPineControls::resolve(bool dark, bool blackPalette) {
  return ThemeControls::fromScheme(*MorningPineColors::resolve(dark, blackPalette), kMorningPineChrome);
}

const QList<const ThemeDefinition*>& ThemeRegistry::themes() {
  static const ThemeDefinition deepSpace = deepSpaceBlue();
  static const ThemeDefinition pine = morningPine();
  static const QList<const ThemeDefinition*> list{&deepSpace, &pine};
  return list;
}

const ThemeDefinition* ThemeRegistry::byId(const std::optional<QString>& id) {
  if (!id) return nullptr;
  for (const ThemeDefinition* theme : themes()) {
    if (theme->id == *id) return theme;
  }
  return nullptr;
}

const ThemeDefinition& ThemeRegistry::resolve(const std::optional<QString>& id) {
  const ThemeDefinition* theme = byId(id);
  return theme ? *theme : defaultTheme();
}

}  // namespace app
