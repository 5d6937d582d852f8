#pragma once

// Hotkey texts with the application grammar's verdict, shared by the application's and the
// host's parser tests. Plain C data (UTF-8), so a test on either side includes it without
// linking the other. `canonical` is the canonical text for an accepted text and nullptr for a
// refused one; `error` is the application's message for a refused text. Every canonical text
// here must also be accepted by the host's parser, with the same modifiers and key set.

namespace hotkey_grammar_cases {

struct Case {
  const char* text;
  const char* canonical;
  const char* error;
};

inline constexpr Case kCases[] = {
    {"CTRL+0", "CTRL+0", nullptr},
    {"ctrl + shift + a", "CTRL+SHIFT+A", nullptr},
    {"Shift+Control+0", "CTRL+SHIFT+0", nullptr},
    {"shift+ctrl+a", "CTRL+SHIFT+A", nullptr},
    {"meta+f24", "WIN+F24", nullptr},
    {"WIN+SHIFT+ALT+CTRL+Z", "CTRL+ALT+SHIFT+WIN+Z", nullptr},
    {"B+A", "A+B", nullptr},
    {"CTRL+B+A", "CTRL+A+B", nullptr},
    {"alt+q", "ALT+Q", nullptr},
    {"F1", "F1", nullptr},
    {"f12", "F12", nullptr},
    {"ESC", "ESC", nullptr},
    {"enter", "ENTER", nullptr},
    {"SPACE", "SPACE", nullptr},
    {"CTRL+LEFT", "CTRL+LEFT", nullptr},
    {"ctrl+pageup", "CTRL+PAGEUP", nullptr},
    {"ALT+PRINTSCREEN", "ALT+PRINTSCREEN", nullptr},
    {"CTRL+BACKQUOTE", "CTRL+BACKQUOTE", nullptr},
    {"CTRL+NUMPADC5", "CTRL+NUMPADC5", nullptr},
    {"SHIFT+NUMPADADD", "SHIFT+NUMPADADD", nullptr},
    {"CTRL+SLASH+COMMA", "CTRL+COMMA+SLASH", nullptr},
    {"CTRL+F10+F2", "CTRL+F10+F2", nullptr},
    {"", nullptr, "快捷键格式为空或包含空段"},
    {"   ", nullptr, "快捷键格式为空或包含空段"},
    {"CTRL+", nullptr, "快捷键格式为空或包含空段"},
    {"+A", nullptr, "快捷键格式为空或包含空段"},
    {"CTRL++A", nullptr, "快捷键格式为空或包含空段"},
    {"CTRL", nullptr, "快捷键必须包含主按键"},
    {"CTRL+SHIFT", nullptr, "快捷键必须包含主按键"},
    {"CTRL+CONTROL+A", nullptr, "修饰键重复：CTRL"},
    {"WIN+META+A", nullptr, "修饰键重复：WIN"},
    {"A+a", nullptr, "主按键重复：A"},
    {"F25", nullptr, "不支持的主按键：F25"},
    {"F0", nullptr, "不支持的主按键：F0"},
    {"F01", nullptr, "不支持的主按键：F01"},
    {"NUMPAD0", nullptr, "不支持的主按键：NUMPAD0"},
    {"CTRL+PAGE UP", nullptr, "不支持的主按键：PAGE UP"},
    {"HYPER+A", nullptr, "不支持的主按键：HYPER"},
    {"AB", nullptr, "不支持的主按键：AB"},
};

}  // namespace hotkey_grammar_cases
