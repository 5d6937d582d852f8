#include "common/js_regex.h"

#include <gtest/gtest.h>

namespace common {
namespace {

struct Case {
  const char* pattern;
  const char* flags;
  const char16_t* subject;
  bool matches;
};

TEST(JsRegex, JavaScriptSemantics) {
  const Case cases[] = {
      {R"(^\d+$)", "", u"0123", true},
      {R"(\d)", "", u"\u0663", false},               // Arabic-Indic three is not \d
      {R"(\w)", "", u"\u00e9", false},               // é is not \w
      {R"(\W)", "", u"\u00e9", true},
      {R"(\s)", "", u"\u3000", true},                // ideographic space is \s
      {R"(\s)", "", u"\ufeff", true},
      {R"(\s)", "", u"\u0085", false},               // NEL is not JavaScript whitespace
      {R"(^\S$)", "", u"\u00a0", false},
      {R"(\bcaf\b)", "", u"caf\u00e9", true},        // é is a non-word character for \b
      {R"(\Bcaf)", "", u"\u00e9caf", false},
      {R"(a.c)", "", u"a\rc", false},
      {R"(a.c)", "", u"a\u2028c", false},
      {R"(a.c)", "s", u"a\nc", true},
      {R"(^b$)", "", u"a\nb", false},
      {R"(^b$)", "m", u"a\nb", true},
      {R"(^b$)", "m", u"a\u2028b", true},
      {R"(a$)", "", u"a\n", false},                  // $ is the very end without m
      {R"(ABC)", "i", u"xabcx", true},
      {R"(\u0041\x42)", "", u"AB", true},
      {R"(\uD83D\uDE00)", "", u"\U0001F600", true},
      {R"(\u{1F600})", "u", u"\U0001F600", true},
      {R"(\cJ)", "", u"\n", true},
      {R"(\v)", "", u" ", false},                    // \v is only U+000B
      {R"(\p{Lu})", "u", u"\u00c9", true},
      {R"(\a\e\z)", "", u"aez", true},               // identity escapes, not PCRE's meanings
      {R"((a)\1)", "", u"aa", true},
      {R"(\1(a))", "", u"a", true},                  // forward reference matches empty
      {R"((?<y>\d{4})-\k<y>)", "", u"2024-2024", true},
      // inside classes
      {R"([\d])", "", u"\u0663", false},
      {R"([\s])", "", u"\u3000", true},
      {R"([\w-])", "", u"-", true},
      {R"([\b])", "", u"\b", true},                  // backspace inside a class
      {R"([a\-z])", "", u"b", false},
      {R"([[])", "", u"[", true},
      {R"([[:alpha:]])", "", u":]", true},            // no POSIX classes in JavaScript
      {R"([\D])", "", u"5", false},
      {R"([\Da])", "", u"x", true},
      {R"([^\D])", "", u"5", true},
      {R"([^\S\n])", "", u" ", true},
      {R"([^\S\n])", "", u"\n", false},
      {R"([])", "", u"a", false},
      {R"([^])", "", u"\n", true},
      {R"([\u0041-\u0043])", "", u"B", true},
  };
  for (const auto& c : cases) {
    bool ok = false;
    const QRegularExpression re = jsRegex(QString::fromUtf8(c.pattern), jsRegexFlagsFromString(QString::fromUtf8(c.flags), &ok));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(re.isValid()) << c.pattern << " -> " << re.pattern().toStdString() << ": " << re.errorString().toStdString();
    EXPECT_EQ(re.match(QStringView(c.subject).toString()).hasMatch(), c.matches)
        << c.pattern << " /" << c.flags << " -> " << re.pattern().toStdString();
  }
}

TEST(JsRegex, InvalidPatternsAndFlags) {
  EXPECT_FALSE(jsRegex(QStringLiteral("(a")).isValid());
  EXPECT_FALSE(jsRegex(QStringLiteral("[a")).isValid());
  bool ok = true;
  jsRegexFlagsFromString(QStringLiteral("gz"), &ok);
  EXPECT_FALSE(ok);
}

TEST(JsRegex, CapturesKeepTheirNumbers) {
  const auto match = jsRegex(QStringLiteral(R"((\d+)-(?:x)(?<tail>\w+))")).match(QStringLiteral("12-xab"));
  ASSERT_TRUE(match.hasMatch());
  EXPECT_EQ(match.captured(1), QStringLiteral("12"));
  EXPECT_EQ(match.captured(QStringLiteral("tail")), QStringLiteral("ab"));
}

}  // namespace
}  // namespace common
