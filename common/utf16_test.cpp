#include "common/utf16.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Utf16, LengthCountsCodeUnits) {
  EXPECT_EQ(utf16Length(QString::fromUtf8("a\xF0\x9F\x98\x80")), 3);  // a + one surrogate pair
  EXPECT_EQ(utf16Length(QString::fromUtf8("\xE4\xB8\xAD")), 1);
}

TEST(Utf16, CutNeverSplitsASurrogatePair) {
  const QString text = QString::fromUtf8("ab\xF0\x9F\x98\x80" "c");  // a b <hi lo> c
  EXPECT_EQ(cutUtf16(text, 2), QStringLiteral("ab"));
  EXPECT_EQ(cutUtf16(text, 3), QStringLiteral("ab"));  // would end on the high surrogate
  EXPECT_EQ(cutUtf16(text, 4), text.left(4));
  EXPECT_EQ(cutUtf16(text, 99), text);
  EXPECT_EQ(cutUtf16(text, 0), QString());
  EXPECT_EQ(cutUtf16(text, -1), QString());
}

TEST(Utf8Strict, RefusesMalformedInput) {
  const char* bad[] = {
      "\xC3\x28",          // bad continuation
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xE4\xB8",          // truncated
      "\x80",              // lone continuation
      "\xFF",
  };
  for (const char* bytes : bad) EXPECT_FALSE(decodeUtf8Strict(QByteArrayView(bytes))) << QByteArray(bytes).toHex().constData();
}

TEST(Utf8Strict, RoundTripsValidText) {
  const QByteArray bytes("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\x00z", 12);
  const auto text = decodeUtf8Strict(bytes);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 7);  // a é 中 <pair> NUL z
  EXPECT_EQ(encodeUtf8(*text), bytes);
  EXPECT_EQ(decodeUtf8Strict("\xEF\xBB\xBF" "a")->size(), 2);  // a BOM is content, not dropped
}

TEST(Utf8Strict, LoneSurrogateEncodesAsReplacement) {
  QString text = QStringLiteral("a");
  text += QChar(0xD83D);
  text += QLatin1Char('b');
  EXPECT_EQ(encodeUtf8(text), QByteArray("a\xEF\xBF\xBD" "b"));
}

}  // namespace
}  // namespace common
