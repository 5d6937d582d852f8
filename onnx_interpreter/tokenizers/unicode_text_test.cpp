#include "onnx_interpreter/tokenizers/unicode_text.h"

#include <gtest/gtest.h>

namespace onnxi {
namespace {

TEST(UnicodeTextTest, ComposesByThePairTable) {
    const struct {
        std::u32string input, composed;
    } cases[] = {
        {U"e\u0301", U"\u00E9"},
        {U"e\u0302\u0301", U"\u00EA\u0301"},  // no pair builds U+1EBF
        {U"a\u0302\u0323", U"\u00E2\u0323"},  // marks are not reordered
        {U"\u1100\u1161\u11A8", U"\uAC00\u11A8"},
        {U"\u304B\u3099", U"\u304B\u3099"},  // no mark in the trigger ranges: untouched
        {U"\u304B\u3099 e\u0301", U"\u304C \u00E9"},
        {U"<\u0338", U"\u226E"},
        {U"", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(composeNfc(c.input), c.composed) << encodeUtf8(c.input);
}

TEST(UnicodeTextTest, TablesHoldTheTellingRows) {
    const struct {
        char32_t first, second, composed;
    } pairs[] = {{0x41, 0x300, 0xC0},       {0x3C, 0x338, 0x226E},    {0x65, 0x302, 0xEA},
                 {0x1100, 0x1161, 0xAC00}, {0x304B, 0x3099, 0x304C}, {0x30FD, 0x3099, 0x30FE}};
    for (const auto& p : pairs) EXPECT_EQ(composePair(p.first, p.second), p.composed) << std::hex << static_cast<unsigned>(p.composed);
    EXPECT_FALSE(composePair(0xEA, 0x301)) << "U+1EBF decomposes into three";
    EXPECT_FALSE(composePair(0xAC00, 0x11A8)) << "no syllable with a trailing consonant";

    const struct {
        char32_t codePoint;
        std::u32string form;
    } compatibility[] = {{0xA0, U" "},    {0xBD, U"1\u20442"}, {0xFB01, U"fi"},
                         {0xFF21, U"A"},  {0x958, U"\u0915\u093C"}, {0x340, U"\u0300"}};
    for (const auto& row : compatibility) {
        const std::u32string* form = compatibilityForm(row.codePoint);
        ASSERT_NE(form, nullptr) << std::hex << static_cast<unsigned>(row.codePoint);
        EXPECT_EQ(*form, row.form) << std::hex << static_cast<unsigned>(row.codePoint);
    }
    EXPECT_EQ(compatibilityForm(U'a'), nullptr);

    const struct {
        char32_t codePoint;
        std::u32string form;
    } accents[] = {{0xC0, U"A"},  {0xE7, U"c"},    {0x1D5, U"U"},    {0x1E2, U"\u00C6"},
                   {0x301, U""},  {0x212B, U"A"}, {0x2126, U"\u03A9"}};
    for (const auto& row : accents) {
        const std::u32string* form = accentStripped(row.codePoint);
        ASSERT_NE(form, nullptr) << std::hex << static_cast<unsigned>(row.codePoint);
        EXPECT_EQ(*form, row.form) << std::hex << static_cast<unsigned>(row.codePoint);
    }
    EXPECT_EQ(accentStripped(0xD8), nullptr);
    EXPECT_EQ(accentStripped(0x141), nullptr);
    EXPECT_EQ(accentStripped(0xAC00), nullptr) << "Hangul goes by formula";

    ASSERT_NE(lowercaseForm(0xD8), nullptr);
    EXPECT_EQ(*lowercaseForm(0xD8), U"\u00F8");
    EXPECT_EQ(*lowercaseForm(0x10400), U"\U00010428") << "beyond the BMP too";
}

TEST(UnicodeTextTest, Utf8RoundTripsAndReplacesMalformedBytes) {
    const std::string text = "a\u00E9\u4E00\U0001F600";
    EXPECT_EQ(decodeUtf8(text), U"a\u00E9\u4E00\U0001F600");
    EXPECT_EQ(encodeUtf8(decodeUtf8(text)), text);
    EXPECT_EQ(decodeUtf8("\xC3"), U"\uFFFD");              // cut short
    EXPECT_EQ(decodeUtf8("\xC0\x80"), U"\uFFFD\uFFFD");    // overlong
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate
}

}  // namespace
}  // namespace onnxi
