#include "common/utf8_validation.h"

#include <gtest/gtest.h>

#include <QByteArrayView>

#include <random>
#include <string>

namespace common {
namespace {

// Qt's own validator is the reference.
bool qtSaysValid(const std::string& bytes) { return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8(); }

TEST(Utf8Validation, KnownForms) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"ascii and 你好 and 😀", true},
      {"\xED\xA0\x80", false},          // an encoded surrogate
      {"\xC0\xAF", false},              // overlong
      {"\xE0\x80\xAF", false},          // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", false},      // overlong, four bytes
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xEF\xBF\xBF", true},           // U+FFFF
      {"\x80", false},                  // a lone continuation
      {"\xE4\xBD", false},              // cut
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    // At every offset around the sixteen-byte blocks, so both readers see it.
    for (std::size_t pad = 0; pad < 40; ++pad) {
      const std::string bytes = std::string(pad, 'a') + c.bytes + std::string(40 - pad, 'b');
      EXPECT_EQ(isValidUtf8(bytes), c.valid) << "pad " << pad;
      EXPECT_EQ(isValidUtf8(std::string(pad, 'a') + c.bytes), c.valid) << "at the end, pad " << pad;
    }
  }
}

TEST(Utf8Validation, EveryThreeByteSequenceAcrossABlockBoundaryAgreesWithQt) {
  std::string bytes(32, 'x');
  for (int a = 0x80; a < 0x100; ++a)
    for (int b = 0; b < 0x100; ++b)
      for (int c = 0; c < 0x100; c += (a < 0xE0 ? 0x3F : 1)) {
        bytes[14] = char(a), bytes[15] = char(b), bytes[16] = char(c);
        ASSERT_EQ(isValidUtf8(bytes), qtSaysValid(bytes)) << std::hex << a << ' ' << b << ' ' << c;
      }
}

TEST(Utf8Validation, DamagedTextAgreesWithQt) {
  const std::string pieces[] = {"a", "é", "你", "😀", "\n", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"};
  std::mt19937 random(7);
  for (int round = 0; round < 200'000; ++round) {
    std::string bytes;
    const int count = int(random() % 60);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % std::size(pieces)];
    if (!bytes.empty() && random() % 2) bytes[random() % bytes.size()] = char(random() % 256);
    ASSERT_EQ(isValidUtf8(bytes), qtSaysValid(bytes)) << round;
  }
}

}  // namespace
}  // namespace common
