#include "common/utf16.h"

#include <QStringDecoder>

namespace common {

namespace {

// Well-formed UTF-8 as in Unicode's table of well-formed byte sequences.
bool isWellFormedUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong forms
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // no overlong forms
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (n - i < length) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (int k = 2; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

qsizetype utf16Length(const QString& text) { return text.size(); }

QString cutUtf16(const QString& text, qsizetype maxUnits) {
  if (maxUnits <= 0) return QString();
  if (text.size() <= maxUnits) return text;
  qsizetype end = maxUnits;
  if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) --end;
  return text.left(end);
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes) {
  if (!isWellFormedUtf8(bytes)) return std::nullopt;
  // QString::fromUtf8 would drop a leading BOM; it is content here.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return QString(decoder(bytes));
}

QByteArray encodeUtf8(const QString& text) {
  QString clean;
  const QString* source = &text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool paired = c.isHighSurrogate() ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                            : !c.isLowSurrogate() || (i > 0 && text.at(i - 1).isHighSurrogate());
    if (!paired) {
      if (source == &text) {
        clean = text;
        source = &clean;
      }
      clean[i] = QChar::ReplacementCharacter;
    }
  }
  return source->toUtf8();
}

}  // namespace common
