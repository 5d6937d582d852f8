#include "common/js_regex.h"

#include <QStringList>

namespace common {

namespace {

// JavaScript's sets, spelled for the inside of a PCRE2 character class.
const QString kDigit = QStringLiteral("0-9");
const QString kWord = QStringLiteral("A-Za-z0-9_");
const QString kSpace = QStringLiteral(
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}");
const QString kLineTerminator = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

QString hexEscape(uint codePoint) { return QStringLiteral("\\x{%1}").arg(codePoint, 0, 16); }

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

class Translator {
 public:
  Translator(const QString& pattern, JsRegexFlags flags) : p_(pattern), flags_(flags) { countGroups(); }

  QString run() {
    while (i_ < p_.size()) {
      const QChar c = p_.at(i_);
      if (c == u'\\') {
        out_ += escapeOutsideClass();
      } else if (c == u'[') {
        out_ += characterClass();
      } else if (c == u'.') {
        ++i_;
        out_ += flags_.testFlag(JsRegexFlag::DotAll) ? QStringLiteral("(?s:.)") : QLatin1String("[^") + kLineTerminator + u']';
      } else if (c == u'^') {
        ++i_;
        out_ += flags_.testFlag(JsRegexFlag::Multiline) ? QLatin1String("(?<![^") + kLineTerminator + QLatin1String("])")
                                                        : QStringLiteral("^");
      } else if (c == u'$') {
        ++i_;
        out_ += flags_.testFlag(JsRegexFlag::Multiline) ? QLatin1String("(?![^") + kLineTerminator + QLatin1String("])")
                                                        : QStringLiteral("\\z");
      } else {
        out_ += c;
        ++i_;
      }
    }
    return out_;
  }

 private:
  // Capturing groups decide whether \N is a back-reference or a legacy octal escape.
  void countGroups() {
    bool inClass = false;
    for (qsizetype k = 0; k < p_.size(); ++k) {
      const QChar c = p_.at(k);
      if (c == u'\\') {
        ++k;
      } else if (inClass) {
        if (c == u']') inClass = false;
      } else if (c == u'[') {
        inClass = true;
      } else if (c == u'(') {
        if (k + 1 >= p_.size() || p_.at(k + 1) != u'?') {
          ++groups_;
        } else if (k + 2 < p_.size() && p_.at(k + 2) == u'<' && k + 3 < p_.size() && p_.at(k + 3) != u'=' &&
                   p_.at(k + 3) != u'!') {
          ++groups_;
        }
      }
    }
  }

  QChar peek(qsizetype offset = 0) const { return i_ + offset < p_.size() ? p_.at(i_ + offset) : QChar(); }

  // Reads exactly n hex digits at i_; -1 when they are not there.
  long readHex(qsizetype n) {
    if (i_ + n > p_.size()) return -1;
    long value = 0;
    for (qsizetype k = 0; k < n; ++k) {
      const QChar h = p_.at(i_ + k);
      if (!isHex(h)) return -1;
      value = value * 16 + QStringView(&h, 1).toInt(nullptr, 16);
    }
    i_ += n;
    return value;
  }

  // After "\u": \uXXXX, a surrogate pair \uXXXX\uXXXX as one code point, or \u{...} with the u flag.
  // Returns -1 for no valid escape (then "u" is literal).
  long readUnicodeEscape() {
    if (flags_.testFlag(JsRegexFlag::Unicode) && peek() == u'{') {
      const qsizetype close = p_.indexOf(u'}', i_);
      if (close < 0) return -1;
      bool ok = false;
      const long value = p_.mid(i_ + 1, close - i_ - 1).toLong(&ok, 16);
      if (!ok || value > 0x10FFFF) return -1;
      i_ = close + 1;
      return value;
    }
    const long high = readHex(4);
    if (high >= 0xD800 && high <= 0xDBFF && peek() == u'\\' && peek(1) == u'u') {
      const qsizetype save = i_;
      i_ += 2;
      const long low = readHex(4);
      if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      i_ = save;
    }
    return high;
  }

  QString codePoint(long value) {
    if (value >= 0xD800 && value <= 0xDFFF) return QStringLiteral("(?!)");  // a lone surrogate never matches
    return hexEscape(static_cast<uint>(value));
  }

  // An escape that means one character (shared by both contexts). Returns empty when the escape is
  // not of that kind; i_ points after the backslash.
  QString characterEscape(bool inClass) {
    const QChar c = peek();
    switch (c.unicode()) {
      case u'f': ++i_; return QStringLiteral("\\f");
      case u'n': ++i_; return QStringLiteral("\\n");
      case u'r': ++i_; return QStringLiteral("\\r");
      case u't': ++i_; return QStringLiteral("\\t");
      case u'v': ++i_; return QStringLiteral("\\x{0b}");
      case u'0':
        if (!peek(1).isDigit()) {
          ++i_;
          return QStringLiteral("\\x{0}");
        }
        break;
      case u'x': {
        ++i_;
        const long value = readHex(2);
        return value < 0 ? QStringLiteral("x") : hexEscape(static_cast<uint>(value));
      }
      case u'u': {
        ++i_;
        const long value = readUnicodeEscape();
        if (value < 0) return QStringLiteral("u");
        if (inClass && value >= 0xD800 && value <= 0xDFFF) return QString();  // dropped from the set
        return codePoint(value);
      }
      case u'c': {
        const QChar letter = peek(1);
        if (letter.unicode() < 128 && letter.isLetter()) {
          i_ += 2;
          return hexEscape(letter.unicode() % 32);
        }
        ++i_;
        return QStringLiteral("\\\\c");
      }
      default:
        break;
    }
    return QString();
  }

  // A backslash followed by something that is not a special escape: the character itself.
  QString identity() {
    const QChar c = peek();
    ++i_;
    if (c.unicode() < 128 && (c.isLetterOrNumber())) return QString(c);  // PCRE gives letters meanings JS lacks
    return QLatin1Char('\\') + QString(c);
  }

  QString escapeOutsideClass() {
    ++i_;  // backslash
    if (i_ >= p_.size()) return QStringLiteral("\\\\");
    const QChar c = peek();
    switch (c.unicode()) {
      case u'd': ++i_; return QLatin1Char('[') + kDigit + u']';
      case u'D': ++i_; return QLatin1String("[^") + kDigit + u']';
      case u'w': ++i_; return QLatin1Char('[') + kWord + u']';
      case u'W': ++i_; return QLatin1String("[^") + kWord + u']';
      case u's': ++i_; return QLatin1Char('[') + kSpace + u']';
      case u'S': ++i_; return QLatin1String("[^") + kSpace + u']';
      case u'b':
        ++i_;
        return QLatin1String("(?:(?<=[") + kWord + QLatin1String("])(?![") + kWord + QLatin1String("])|(?<![") + kWord +
               QLatin1String("])(?=[") + kWord + QLatin1String("]))");
      case u'B':
        ++i_;
        return QLatin1String("(?:(?<=[") + kWord + QLatin1String("])(?=[") + kWord + QLatin1String("])|(?<![") + kWord +
               QLatin1String("])(?![") + kWord + QLatin1String("]))");
      case u'k':
        if (peek(1) == u'<') {
          const qsizetype close = p_.indexOf(u'>', i_);
          if (close > 0) {
            const QString name = p_.mid(i_ + 2, close - i_ - 2);
            i_ = close + 1;
            return QLatin1String("(?(<") + name + QLatin1String(">)\\k<") + name + QLatin1String(">)");
          }
        }
        break;
      case u'p':
      case u'P':
        if (flags_.testFlag(JsRegexFlag::Unicode) && peek(1) == u'{') {
          const qsizetype close = p_.indexOf(u'}', i_);
          if (close > 0) {
            const QString body = p_.mid(i_, close - i_ + 1);
            i_ = close + 1;
            return QLatin1Char('\\') + body;
          }
        }
        break;
      default:
        break;
    }
    if (c.isDigit() && c != u'0') {
      qsizetype end = i_;
      while (end < p_.size() && p_.at(end).isDigit() && p_.at(end).unicode() < 128) ++end;
      const int number = p_.mid(i_, end - i_).toInt();
      if (number <= groups_) {
        i_ = end;
        return QStringLiteral("(?(%1)\\g{%1})").arg(number);  // an unset group matches empty, as in JavaScript
      }
    }
    if (c.isDigit() && c.unicode() < u'8') {
      // Legacy octal escape (no such group): up to three octal digits, at most 0377.
      long value = 0;
      int used = 0;
      while (used < 3 && i_ < p_.size() && p_.at(i_) >= u'0' && p_.at(i_) <= u'7' && value * 8 + (p_.at(i_).unicode() - u'0') <= 0377) {
        value = value * 8 + (p_.at(i_).unicode() - u'0');
        ++i_;
        ++used;
      }
      return hexEscape(static_cast<uint>(value));
    }
    const QString single = characterEscape(false);
    if (!single.isEmpty()) return single;
    return identity();
  }

  // [...] with JavaScript rules: ']' first closes an empty class, '[' is literal, shorthands expand.
  // A negated shorthand (\D \W \S) inside a class cannot be nested in PCRE, so such classes become
  // an alternation of classes.
  QString characterClass() {
    ++i_;  // '['
    bool negated = false;
    if (peek() == u'^') {
      negated = true;
      ++i_;
    }
    QString positive;
    QStringList negatedSets;
    while (i_ < p_.size() && p_.at(i_) != u']') {
      const QChar c = p_.at(i_);
      if (c == u'\\' && i_ + 1 < p_.size()) {
        ++i_;
        const QChar e = peek();
        switch (e.unicode()) {
          case u'd': ++i_; positive += kDigit; continue;
          case u'w': ++i_; positive += kWord; continue;
          case u's': ++i_; positive += kSpace; continue;
          case u'D': ++i_; negatedSets << kDigit; continue;
          case u'W': ++i_; negatedSets << kWord; continue;
          case u'S': ++i_; negatedSets << kSpace; continue;
          case u'b': ++i_; positive += QStringLiteral("\\x{08}"); continue;
          case u'-': ++i_; positive += QStringLiteral("\\-"); continue;
          case u'p':
          case u'P':
            if (flags_.testFlag(JsRegexFlag::Unicode) && peek(1) == u'{') {
              const qsizetype close = p_.indexOf(u'}', i_);
              if (close > 0) {
                positive += QLatin1Char('\\') + p_.mid(i_, close - i_ + 1);
                i_ = close + 1;
                continue;
              }
            }
            break;
          default:
            break;
        }
        if (e.isDigit() && e != u'0' && e.unicode() < u'8') {
          long value = 0;
          int used = 0;
          while (used < 3 && i_ < p_.size() && p_.at(i_) >= u'0' && p_.at(i_) <= u'7') {
            value = value * 8 + (p_.at(i_).unicode() - u'0');
            ++i_;
            ++used;
          }
          positive += hexEscape(static_cast<uint>(value & 0xFF));
          continue;
        }
        const QString single = characterEscape(true);
        if (!single.isEmpty()) {
          positive += single;
          continue;
        }
        if (e == u'u' || e == u'x') continue;  // consumed: a lone surrogate dropped from the set
        positive += identity();
        continue;
      }
      if (c == u'[') {
        positive += QStringLiteral("\\[");
      } else {
        positive += c;
      }
      ++i_;
    }
    if (i_ < p_.size()) ++i_;  // ']'
    else return QStringLiteral("[");  // unterminated: let PCRE report the error

    if (negatedSets.isEmpty()) {
      if (positive.isEmpty()) return negated ? QStringLiteral("(?s:.)") : QStringLiteral("(?!)");
      return (negated ? QLatin1String("[^") : QLatin1String("[")) + positive + u']';
    }
    QStringList parts;
    if (!negated) {
      if (!positive.isEmpty()) parts << QLatin1Char('[') + positive + u']';
      for (const QString& set : negatedSets) parts << QLatin1String("[^") + set + u']';
      return QLatin1String("(?:") + parts.join(u'|') + u')';
    }
    QString out = QStringLiteral("(?:");
    if (!positive.isEmpty()) out += QLatin1String("(?![") + positive + QLatin1String("])");
    for (const QString& set : negatedSets) out += QLatin1String("(?=[") + set + QLatin1String("])");
    return out + QLatin1String("(?s:.))");
  }

  const QString& p_;
  JsRegexFlags flags_;
  qsizetype i_ = 0;
  int groups_ = 0;
  QString out_;
};

}  // namespace

JsRegexFlags jsRegexFlagsFromString(const QString& flags, bool* ok) {
  JsRegexFlags out;
  bool valid = true;
  for (const QChar c : flags) {
    switch (c.unicode()) {
      case u'i': out |= JsRegexFlag::IgnoreCase; break;
      case u'm': out |= JsRegexFlag::Multiline; break;
      case u's': out |= JsRegexFlag::DotAll; break;
      case u'u': out |= JsRegexFlag::Unicode; break;
      case u'g':
      case u'y':
      case u'd': break;
      default: valid = false; break;
    }
  }
  if (ok) *ok = valid;
  return out;
}

QString translateJsRegexPattern(const QString& pattern, JsRegexFlags flags) {
  return Translator(pattern, flags).run();
}

QRegularExpression jsRegex(const QString& pattern, JsRegexFlags flags) {
  QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
  if (flags.testFlag(JsRegexFlag::IgnoreCase)) options |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(translateJsRegexPattern(pattern, flags), options);
}

}  // namespace common
