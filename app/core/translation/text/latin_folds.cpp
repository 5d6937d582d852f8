#include "app/core/translation/text/latin_folds.h"

#include <QHash>
#include <QStringView>

namespace app {

namespace {

using FoldTable = QHash<char32_t, QString>;

void appendCodePoint(QString& out, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    out += QChar(QChar::highSurrogate(c));
    out += QChar(QChar::lowSurrogate(c));
  } else {
    out += QChar(char16_t(c));
  }
}

void add(FoldTable& table, const char* result, std::initializer_list<char32_t> codePoints) {
  for (char32_t c : codePoints) table.insert(c, QString::fromLatin1(result));
}

FoldTable surfaceTable() {
  FoldTable t;
  add(t, "a", {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0x101, 0x103, 0x105});
  add(t, "ae", {0xE6});
  add(t, "c", {0xE7, 0x107, 0x10D});
  add(t, "e", {0xE8, 0xE9, 0xEA, 0xEB, 0x113, 0x115, 0x117, 0x119, 0x11B});
  add(t, "g", {0x11F, 0x123});
  add(t, "i", {0xEC, 0xED, 0xEE, 0xEF, 0x12B, 0x12F, 0x131});
  add(t, "n", {0xF1, 0x144, 0x146});
  add(t, "o", {0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0x14D, 0x151});
  add(t, "oe", {0x153});
  add(t, "r", {0x159});
  add(t, "s", {0x15B, 0x15F, 0x161});
  add(t, "t", {0x163, 0x165});
  add(t, "u", {0xF9, 0xFA, 0xFB, 0xFC, 0x16B, 0x16F, 0x171, 0x173});
  add(t, "y", {0xFD, 0xFF});
  return t;
}

FoldTable featureTable() {
  FoldTable t = surfaceTable();
  t.remove(0x131);
  add(t, "h", {0x125});
  add(t, "i", {0x129, 0x12D, 0x130});
  add(t, "j", {0x135});
  add(t, "k", {0x137});
  add(t, "l", {0x13A, 0x13C, 0x13E, 0x142});
  add(t, "n", {0x148});
  add(t, "o", {0x14F});
  add(t, "r", {0x155, 0x157});
  add(t, "s", {0x15D});
  add(t, "ss", {0xDF});
  return t;
}

QString fold(const QString& text, const FoldTable& table) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : QStringView(text).toUcs4()) {
    if (c < 0xC0) {
      appendCodePoint(out, c);
      continue;
    }
    if (const auto it = table.constFind(c); it != table.constEnd()) out += *it;
    else appendCodePoint(out, c);
  }
  return out;
}

// CJK, kana and Hangul syllables have no case: most of a Chinese or Japanese text skips the lookup.
bool isCaseless(char16_t c) { return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3); }

}  // namespace

QString foldLatinCase(const QString& text) {
  // Every special case maps one basic-plane unit to one, so the fold is done in place on a copy;
  // a lone surrogate becomes U+FFFD, as the code point walk of the text gives it.
  // Lower case one unit at a time: apart from U+0130, folded here, every full lower-case mapping is
  // the simple one-to-one mapping, and none crosses between the basic plane and the others.
  QString out = text;
  char16_t* units = reinterpret_cast<char16_t*>(out.data());
  const qsizetype n = out.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = units[i];
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') units[i] = char16_t(c + (u'a' - u'A'));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
      const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, units[i + 1]));
      units[i] = QChar::highSurrogate(lower);
      units[++i] = QChar::lowSurrogate(lower);
    } else if (QChar::isSurrogate(c)) {
      units[i] = 0xFFFD;
    } else if (c == 0x130 || c == 0x131) {
      units[i] = u'i';
    } else if (c == 0x212A) {
      units[i] = u'k';
    } else if (c == 0x212B) {
      units[i] = 0xE5;
    } else if (c >= 0xFF21 && c <= 0xFF3A) {
      units[i] = char16_t(c - 0xFF21 + u'a');
    } else if (c >= 0xFF41 && c <= 0xFF5A) {
      units[i] = char16_t(c - 0xFF41 + u'a');
    } else if (!isCaseless(c)) {
      units[i] = QChar::toLower(c);
    }
  }
  return out;
}

QString foldLatinSurfaceDiacritics(const QString& text) {
  static const FoldTable table = surfaceTable();
  return fold(text, table);
}

QString foldLatinFeatureDiacritics(const QString& text) {
  static const FoldTable table = featureTable();
  return fold(text, table);
}

}  // namespace app
