#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onnxi {

// Code points of UTF-8 text; a malformed byte sequence reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// The tokenizers' Unicode data (generated tables; see tools/unicode_tables).
// NFKC form of a code point up to U+FFFF where it differs from the code point itself.
const std::u32string* compatibilityForm(char32_t c);
// The canonical composite of the pair, when NFC builds one from exactly these two.
std::optional<char32_t> composePair(char32_t first, char32_t second);
// NFD form without nonspacing marks where it differs (empty for a mark); Hangul excluded.
const std::u32string* accentStripped(char32_t c);
// Default (locale-independent) full lower-case mapping where it differs.
const std::u32string* lowercaseForm(char32_t c);

// Canonical composition by the pair table: each code point may compose with the one output
// before it. Text without a mark in the trigger ranges comes back unchanged.
std::u32string composeNfc(std::u32string_view text);

}  // namespace onnxi
