#include "onnx_interpreter/tokenizers/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace onnxi {
namespace {

struct CodePointString {
    char32_t codePoint;
    const char* utf8;
};

struct CodePointPair {
    char32_t first;
    char32_t second;
    char32_t composed;
};

#include "onnx_interpreter/tokenizers/unicode_tables.inc"

using StringMap = std::unordered_map<char32_t, std::u32string>;

template <std::size_t N>
StringMap buildMap(const CodePointString (&rows)[N]) {
    StringMap map;
    map.reserve(N);
    for (const CodePointString& row : rows) map.emplace(row.codePoint, decodeUtf8(row.utf8));
    return map;
}

const std::u32string* find(const StringMap& map, char32_t c) {
    const auto it = map.find(c);
    return it == map.end() ? nullptr : &it->second;
}

constexpr std::uint64_t pairKey(char32_t first, char32_t second) {
    return (static_cast<std::uint64_t>(first) << 21) | second;
}

bool inTriggerRange(char32_t c) { return (c >= 0x0300 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF); }

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        valid = valid && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(valid ? c : U'\uFFFD');
        i += valid ? length : 1;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

const std::u32string* compatibilityForm(char32_t c) {
    static const StringMap map = buildMap(kCompatibilityTable);
    return find(map, c);
}

const std::u32string* accentStripped(char32_t c) {
    static const StringMap map = buildMap(kAccentTable);
    return find(map, c);
}

const std::u32string* lowercaseForm(char32_t c) {
    static const StringMap map = buildMap(kLowercaseTable);
    return find(map, c);
}

std::optional<char32_t> composePair(char32_t first, char32_t second) {
    static const std::unordered_map<std::uint64_t, char32_t> pairs = [] {
        std::unordered_map<std::uint64_t, char32_t> map;
        map.reserve(std::size(kCompositionTable));
        for (const CodePointPair& row : kCompositionTable) map.emplace(pairKey(row.first, row.second), row.composed);
        return map;
    }();
    const auto it = pairs.find(pairKey(first, second));
    if (it == pairs.end()) return std::nullopt;
    return it->second;
}

std::u32string composeNfc(std::u32string_view text) {
    if (std::none_of(text.begin(), text.end(), inTriggerRange)) return std::u32string(text);
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (!out.empty()) {
            if (const auto composed = composePair(out.back(), c)) {
                out.back() = *composed;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace onnxi
