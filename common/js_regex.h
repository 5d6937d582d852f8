#pragma once

#include <QFlags>
#include <QRegularExpression>
#include <QString>

namespace common {

enum class JsRegexFlag {
  IgnoreCase = 0x1,  // i
  Multiline = 0x2,   // m: ^ and $ at line breaks
  DotAll = 0x4,      // s: . matches line terminators
  Unicode = 0x8,     // u: \u{...} escapes
};
Q_DECLARE_FLAGS(JsRegexFlags, JsRegexFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(JsRegexFlags)

// Flags from a JavaScript flag string such as "gi"; "g" and "y" only steer the caller's loop and are
// ignored here. An unknown letter makes *ok false (when given).
JsRegexFlags jsRegexFlagsFromString(const QString& flags, bool* ok = nullptr);

// Compiles a JavaScript regular expression with JavaScript semantics: \d \w \b are ASCII only,
// \s and . use JavaScript's whitespace and line-terminator sets, \uXXXX / \xHH / \cX escapes work.
// An invalid pattern gives a QRegularExpression whose isValid() is false.
QRegularExpression jsRegex(const QString& pattern, JsRegexFlags flags = {});

// The pattern translated to PCRE2 syntax (exposed for diagnostics and tests).
QString translateJsRegexPattern(const QString& pattern, JsRegexFlags flags = {});

}  // namespace common
