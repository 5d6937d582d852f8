#include "host/hotkey_combination.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr std::array<std::pair<std::string_view, int>, 37> kNamedKeys{{
    {"ESC", 0x1B},          {"ENTER", 0x0D},         {"SPACE", 0x20},
    {"LEFT", 0x25},         {"RIGHT", 0x27},         {"UP", 0x26},
    {"DOWN", 0x28},         {"TAB", 0x09},           {"BACKSPACE", 0x08},
    {"DELETE", 0x2E},       {"INSERT", 0x2D},        {"HOME", 0x24},
    {"END", 0x23},          {"PAGEUP", 0x21},        {"PAGEDOWN", 0x22},
    {"CAPSLOCK", 0x14},     {"NUMLOCK", 0x90},       {"SCROLLLOCK", 0x91},
    {"PRINTSCREEN", 0x2C},  {"PAUSE", 0x13},         {"MENU", 0x5D},
    {"COMMA", 0xBC},        {"MINUS", 0xBD},         {"PERIOD", 0xBE},
    {"SLASH", 0xBF},        {"SEMICOLON", 0xBA},     {"EQUAL", 0xBB},
    {"BRACKETLEFT", 0xDB},  {"BACKSLASH", 0xDC},     {"BRACKETRIGHT", 0xDD},
    {"BACKQUOTE", 0xC0},    {"QUOTE", 0xDE},         {"NUMPADADD", 0x6B},
    {"NUMPADSUBTRACT", 0x6D}, {"NUMPADMULTIPLY", 0x6A}, {"NUMPADDIVIDE", 0x6F},
    {"NUMPADDECIMAL", 0x6E},
}};

struct ModifierWord {
  std::string_view word;
  std::string_view canonical;
  std::uint32_t flag;
  int key;
};

constexpr std::array<ModifierWord, 6> kModifierWords{{
    {"CTRL", "CTRL", kModControl, 0x11},
    {"CONTROL", "CTRL", kModControl, 0x11},
    {"ALT", "ALT", kModAlt, 0x12},
    {"SHIFT", "SHIFT", kModShift, 0x10},
    {"WIN", "WIN", kModWin, 0x5B},
    {"META", "WIN", kModWin, 0x5B},
}};

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "F" and a decimal value 1..24, leading zeros allowed.
int functionKey(std::string_view name) {
  if (name.size() < 2 || name.front() != 'F' || !allDigits(name.substr(1))) {
    return 0;
  }
  const std::string_view digits = name.substr(1);
  const auto firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos || digits.size() - firstNonZero > 2) {
    return 0;
  }
  int value = 0;
  std::from_chars(digits.data() + firstNonZero, digits.data() + digits.size(), value);
  return value >= 1 && value <= 24 ? 0x6F + value : 0;
}

}  // namespace

int foldVirtualKey(int virtualKey) {
  switch (virtualKey) {
    case 0x5B:
    case 0x5C:
      return 0x5B;
    case 0xA0:
    case 0xA1:
      return 0x10;
    case 0xA2:
    case 0xA3:
      return 0x11;
    case 0xA4:
    case 0xA5:
      return 0x12;
    default:
      return virtualKey;
  }
}

int keyNameToVirtualKey(std::string_view name) {
  for (const auto& [keyName, key] : kNamedKeys) {
    if (keyName == name) {
      return key;
    }
  }
  if (name.size() == 8 && name.substr(0, 7) == "NUMPADC" && allDigits(name.substr(7))) {
    return 0x60 + (name[7] - '0');
  }
  if (const int key = functionKey(name); key != 0) {
    return key;
  }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    return static_cast<unsigned char>(name[0]);
  }
  return 0;
}

std::optional<HotkeySpec> parseHotkey(std::string_view text) {
  HotkeySpec spec;
  std::vector<std::string_view> seenModifiers;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('+', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    if (raw.empty()) {
      return std::nullopt;
    }
    std::string part;
    for (const char c : raw) {
      if (!std::isspace(static_cast<unsigned char>(c))) {
        part.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      }
    }
    if (part.empty()) {
      return std::nullopt;
    }
    const auto modifier = std::find_if(kModifierWords.begin(), kModifierWords.end(),
                                       [&](const ModifierWord& m) { return m.word == part; });
    if (modifier != kModifierWords.end()) {
      if (std::find(seenModifiers.begin(), seenModifiers.end(), modifier->canonical) != seenModifiers.end()) {
        return std::nullopt;
      }
      seenModifiers.push_back(modifier->canonical);
      spec.modifiers |= modifier->flag;
      spec.keys.insert(modifier->key);
      continue;
    }
    const int key = foldVirtualKey(keyNameToVirtualKey(part));
    if (key == 0 || spec.keys.contains(key)) {
      return std::nullopt;
    }
    spec.keys.insert(key);
    if (spec.mainKeyCount == 0) {
      spec.firstKey = key;
    }
    ++spec.mainKeyCount;
  }
  if (spec.mainKeyCount == 0) {
    return std::nullopt;
  }
  return spec;
}

}  // namespace host
