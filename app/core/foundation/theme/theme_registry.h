#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/foundation/theme/theme_colors.h"

namespace app {

enum class ScreenshotBubblePetState { sleeping, awake, waking, charging, eating, satisfied, landing, stepping, steppingAlt };

struct ThemeBubbleAssets {
  std::array<QString, 9> paths;  // in pet-state order
  const QString& asset(ScreenshotBubblePetState state) const { return paths[static_cast<std::size_t>(state)]; }
};

struct ThemeArtwork {
  ThemeBubbleAssets bubble;
  bool storyPet = false;
  std::optional<QString> guestLight, guestDark, peekingLight, peekingDark;
  double peekWidth = 420;
  double peekHeight = 158;
  double peekOpacity = 0.12;
  double bubbleBorderWidth = 3;
  QRgb bubbleBorderColor = 0xB8FFFFFF;
};

using SchemeBuilder = std::function<std::shared_ptr<const AppColorsScheme>(bool dark, bool blackPalette)>;
using ControlsBuilder = std::function<ThemeControls(bool dark, bool blackPalette)>;

// One built-in theme. The schemes it hands out are shared constants: the same flags give the
// same record.
struct ThemeDefinition {
  ThemeArtwork artwork;
  QString bubbleLabel;
  QString petLabel;
  ThemeAccountPalette accountPalette;
  ControlsBuilder controls;
  QString id;
  QString name;
  QString coverAsset;
  std::shared_ptr<const ThemeChrome> chrome;
  SchemeBuilder colorsBuilder;

  std::shared_ptr<const AppColorsScheme> colors(bool dark, bool blackPalette) const {
    return colorsBuilder(dark, blackPalette);
  }
};

class ThemeRegistry {
 public:
  static const QList<const ThemeDefinition*>& themes();  // deep_space_blue first
  static const ThemeDefinition* byId(const std::optional<QString>& id);  // exact match or nullptr
  static const ThemeDefinition& resolve(const std::optional<QString>& id);  // falls back to the default
  static const ThemeDefinition& defaultTheme() { return *themes().front(); }
};

// The built-in themes' builders, as the definitions use them.
struct DeepSpaceColors {
  static std::shared_ptr<const AppColorsScheme> resolve(bool dark, bool blackPalette);
};
struct MorningPineColors {
  static std::shared_ptr<const AppColorsScheme> resolve(bool dark, bool blackPalette);
};
struct DeepSpaceControls {
  static ThemeControls resolve(bool dark, bool blackPalette);
};
struct MorningPineControls {
  static ThemeControls resolve(bool dark, bool blackPalette);
};

}  // namespace app
