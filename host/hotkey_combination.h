#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace host {

// Modifier flags of a parsed hotkey, with the values of the hotkey contract.
inline constexpr std::uint32_t kModAlt = 0x1;
inline constexpr std::uint32_t kModControl = 0x2;
inline constexpr std::uint32_t kModShift = 0x4;
inline constexpr std::uint32_t kModWin = 0x8;
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

// One hotkey text ("CTRL+SHIFT+A", "CTRL+A+B") in virtual-key codes.
struct HotkeySpec {
  std::uint32_t modifiers = kModNoRepeat;
  int firstKey = 0;
  // Every key of the chord: the modifiers' keys and the main keys, folded.
  std::set<int> keys;
  int mainKeyCount = 0;

  bool operator==(const HotkeySpec&) const = default;
};

// Either physical key of a left/right pair maps to the generic code.
int foldVirtualKey(int virtualKey);
// The virtual key of a normalised (upper-case, blank-free) main key name; 0 when none.
int keyNameToVirtualKey(std::string_view name);
// Parts joined by "+": modifiers in any order, at least one main key, nothing twice.
std::optional<HotkeySpec> parseHotkey(std::string_view text);

}  // namespace host
