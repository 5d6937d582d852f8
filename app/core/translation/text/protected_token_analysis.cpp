#include "app/core/translation/text/protected_token_analysis.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include "common/js_regex.h"

namespace app {

namespace {

using common::jsRegex;

const QRegularExpression& numericPattern() {
  static const QRegularExpression pattern = jsRegex(QStringLiteral("\\b\\d+(?:[.,:/-]\\d+)*%?\\b"));
  return pattern;
}

QStringList matchesOf(const QRegularExpression& pattern, const QString& text) {
  QStringList found;
  for (auto it = pattern.globalMatch(text); it.hasNext();) found << it.next().captured();
  return found;
}

QStringList extractCriticalTokens(const QString& text) {
  static const QRegularExpression url = jsRegex(QStringLiteral("https?://[^\\s]+"), common::JsRegexFlag::IgnoreCase);
  static const QRegularExpression others[] = {
      jsRegex(QStringLiteral("[\\w.+-]+@[\\w.-]+\\.[A-Za-z]{2,}")),
      jsRegex(QStringLiteral("\\{[A-Za-z_][A-Za-z0-9_]*\\}")),
      jsRegex(QStringLiteral("%(?:\\d+\\$)?[sdif]")),
  };
  static const QString trailing = QString::fromUtf8(".,;:!?)]}'\"。，、；：！？）】》」』”’");
  const QString normalized = normalizeForComparison(text);
  QStringList tokens;
  const auto add = [&](const QString& token) {
    if (!token.isEmpty() && !tokens.contains(token)) tokens << token;
  };
  for (QString match : matchesOf(url, normalized)) {
    while (!match.isEmpty() && trailing.contains(match.back())) match.chop(1);
    add(match);
  }
  for (const QRegularExpression& pattern : others) {
    for (const QString& match : matchesOf(pattern, normalized)) add(match);
  }
  return tokens;
}

QString canonicalNumericToken(const QString& token) {
  static const QRegularExpression grouped = jsRegex(QStringLiteral("^\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?$"));
  QString t = normalizeForComparison(token);
  t.remove(QLatin1Char(' '));
  const bool percent = t.endsWith(QLatin1Char('%'));
  if (percent) t.chop(1);
  if (t.contains(QLatin1Char(':')) || t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('-'))) {
    for (QChar& c : t) {
      if (c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('-')) c = QLatin1Char('|');
    }
  } else if (grouped.match(t).hasMatch()) {
    t.remove(QLatin1Char(','));
  } else if (t.contains(QLatin1Char('.'))) {
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() == 2) t = parts.join(QLatin1Char('|'));
  } else if (t.contains(QLatin1Char(','))) {
    t.replace(QLatin1Char(','), QLatin1Char('|'));
  }
  QString canonical;
  for (const QChar c : t) {
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('|')) canonical += c;
  }
  return percent ? canonical + QLatin1Char('%') : canonical;
}

bool isHighRiskNumeric(const QString& source, qsizetype at, const QString& token) {
  static const QRegularExpression range = jsRegex(QStringLiteral("\\d+[-/:]\\d+"));
  static const QRegularExpression listPunctuation =
      jsRegex(QString::fromUtf8("^[\\s\\-:：,，.。、!?！？()（）\\[\\]{}]*$"));
  if (token.endsWith(QLatin1Char('%'))) return true;
  const QString core = token;
  if (range.match(core).hasMatch()) return true;
  const qsizetype lineStart = source.lastIndexOf(QLatin1Char('\n'), at) + 1;
  qsizetype lineEnd = source.indexOf(QLatin1Char('\n'), at + token.size());
  if (lineEnd < 0) lineEnd = source.size();
  const QString before = source.mid(lineStart, at - lineStart).trimmed();
  const QString after = source.mid(at + token.size(), lineEnd - at - token.size()).trimmed();
  qsizetype digits = 0;
  for (const QChar c : core) digits += c.isDigit() ? 1 : 0;
  const bool standsAlone = after.isEmpty() && (before.isEmpty() || listPunctuation.match(before).hasMatch());
  return !(digits <= 3 && standsAlone);
}

}  // namespace

QString foldDigitShapesToAscii(const QString& text) {
  QString folded = text;
  for (QChar& c : folded) {
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19) c = QChar(u - 0xFF10 + '0');
    else if (u >= 0x0660 && u <= 0x0669) c = QChar(u - 0x0660 + '0');
    else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u - 0x06F0 + '0');
  }
  return folded;
}

QString normalizeForComparison(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 0x00A0 || u == 0x2007 || u == 0x202F || u == 0x3000) out += QLatin1Char(' ');
    else if (u == 0x00AD || (u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF) continue;
    else if (u >= 0xFF01 && u <= 0xFF5E) out += QChar(u - 0xFEE0);
    else out += c;
  }
  return foldDigitShapesToAscii(out);
}

ProtectedTokenAnalysis ProtectedTokenAnalysis::analyze(const QString& source, const QString& output) {
  const QString normalizedSource = normalizeForComparison(source);
  const QString normalizedOutput = normalizeForComparison(output);
  const QString loweredOutput = normalizedOutput.toLower();
  ProtectedTokenAnalysis analysis;
  for (const QString& token : extractCriticalTokens(normalizedSource)) {
    const bool caseless = token.contains(QLatin1Char('@')) || token.toLower().startsWith(QLatin1String("http"));
    const bool present = caseless ? loweredOutput.contains(token.toLower()) : normalizedOutput.contains(token);
    if (!present) analysis.missingCriticalTokens << token;
  }
  QSet<QString> outputNumbers;
  for (const QString& number : matchesOf(numericPattern(), normalizedOutput)) outputNumbers.insert(canonicalNumericToken(number));
  QSet<QString> seen;
  for (auto it = numericPattern().globalMatch(normalizedSource); it.hasNext();) {
    const auto match = it.next();
    const QString token = match.captured();
    if (token.isEmpty() || seen.contains(token)) continue;
    seen.insert(token);
    if (outputNumbers.contains(canonicalNumericToken(token))) continue;
    if (isHighRiskNumeric(normalizedSource, match.capturedStart(), token)) analysis.changedNumericTokens << token;
    else analysis.numericWarnings << token;
  }
  return analysis;
}

}  // namespace app
