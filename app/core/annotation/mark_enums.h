#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace app {

// Declaration order matters: kinds are listed and iterated in it, and the names are the
// text form in maps and tool names.
enum class MarkType { rect, ellipse, arrow, polyline, pen, text, sticky, mask, blur };
enum class MarkLineStyle { solid, dashed };
enum class ArrowHeadStyle { open, filled, barbed, diamond };
enum class ArrowDirection { start, end, both, none };
enum class MarkFillMode { outline, filled };
enum class TextFont { system, yahei, heiti, songti, mono };
enum class TextBackground { none, light, dark };
enum class MosaicPattern { pixel, stripe, grid, solid };
enum class BlurPattern { hard, soft, glass, bokeh };
enum class EffectIntensity { low, medium, high };
enum class StickyTemplate { plain, panda, chengdu, journal };
enum class StickyBackgroundMode { image, tint, solid };
enum class StickyTemplateCategory { landmarkHumanity, scenery, cuteAnimals, food };
enum class SequenceBadgeShape { circle, roundedSquare };

// Names of every enumeration in declaration order; enumNames<E>()[int(value)] is its text.
template <class E>
struct EnumNames;

#define TOLVANE_ENUM_NAMES(E, ...)                                                       \
  template <>                                                                            \
  struct EnumNames<E> {                                                                  \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});        \
  };

TOLVANE_ENUM_NAMES(MarkType, "rect", "ellipse", "arrow", "polyline", "pen", "text", "sticky", "mask", "blur")
TOLVANE_ENUM_NAMES(MarkLineStyle, "solid", "dashed")
TOLVANE_ENUM_NAMES(ArrowHeadStyle, "open", "filled", "barbed", "diamond")
TOLVANE_ENUM_NAMES(ArrowDirection, "start", "end", "both", "none")
TOLVANE_ENUM_NAMES(MarkFillMode, "outline", "filled")
TOLVANE_ENUM_NAMES(TextFont, "system", "yahei", "heiti", "songti", "mono")
TOLVANE_ENUM_NAMES(TextBackground, "none", "light", "dark")
TOLVANE_ENUM_NAMES(MosaicPattern, "pixel", "stripe", "grid", "solid")
TOLVANE_ENUM_NAMES(BlurPattern, "hard", "soft", "glass", "bokeh")
TOLVANE_ENUM_NAMES(EffectIntensity, "low", "medium", "high")
TOLVANE_ENUM_NAMES(StickyTemplate, "plain", "panda", "chengdu", "journal")
TOLVANE_ENUM_NAMES(StickyBackgroundMode, "image", "tint", "solid")
TOLVANE_ENUM_NAMES(StickyTemplateCategory, "landmarkHumanity", "scenery", "cuteAnimals", "food")
TOLVANE_ENUM_NAMES(SequenceBadgeShape, "circle", "roundedSquare")

#undef TOLVANE_ENUM_NAMES

template <class E>
constexpr std::string_view enumName(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The first value whose name equals `name` exactly (case included), or none.
template <class E>
std::optional<E> enumByName(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <class E>
constexpr std::size_t enumCount() {
  return EnumNames<E>::names.size();
}

}  // namespace app
