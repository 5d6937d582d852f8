#include "app/core/translation_planning/translation_segment_boundaries.h"

#include <QRegularExpression>

#include "common/js_regex.h"

namespace app {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

void addCut(std::vector<qsizetype>& cuts, qsizetype offset) {
  if (cuts.empty() || cuts.back() != offset) cuts.push_back(offset);
}

}  // namespace

TranslationSegmentCuts TranslationSegmentCuts::find(const QString& text) {
  static const QRegularExpression protectedPattern = common::jsRegex(QStringLiteral("https?://\\S+|\\{[^{}\\n]+\\}"));
  static const QString quotes = QStringLiteral("\"“”‘’");
  static const QString opening = QStringLiteral("（([{<");
  static const QString closing = QStringLiteral("）)]}>");
  static const QString sentenceEnds = QStringLiteral("。！？；!?;…");
  static const QString clauseMarks = QStringLiteral("、：:");

  TranslationSegmentCuts cuts;
  cuts.guarded.assign(std::size_t(text.size()) + 1, false);
  auto& sentence = cuts.byStrength[0];
  auto& line = cuts.byStrength[1];
  auto& clause = cuts.byStrength[2];
  bool inQuote = false;
  int depth = 0;
  auto protectedRanges = protectedPattern.globalMatch(text);
  qsizetype protectedStart = -1;
  qsizetype protectedEnd = -1;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    while (i >= protectedEnd && protectedRanges.hasNext()) {
      const QRegularExpressionMatch match = protectedRanges.next();
      protectedStart = match.capturedStart();
      protectedEnd = match.capturedEnd();
    }
    if (i >= protectedStart && i < protectedEnd) {
      for (qsizetype inside = i + 1; inside < protectedEnd; ++inside) cuts.guarded[std::size_t(inside)] = true;
      cuts.guarded[std::size_t(protectedEnd)] = inQuote || depth > 0;
      i = protectedEnd - 1;
      continue;
    }
    const QChar c = text[i];
    // The state after this character decides whether a cut just after it is guarded.
    const auto markAfter = [&] { cuts.guarded[std::size_t(i + 1)] = inQuote || depth > 0; };
    if (quotes.contains(c)) {
      inQuote = !inQuote;
      markAfter();
      continue;
    }
    if (opening.contains(c)) {
      ++depth;
      markAfter();
      continue;
    }
    if (closing.contains(c)) {
      if (depth > 0) --depth;
      markAfter();
      continue;
    }
    markAfter();
    if (inQuote || depth > 0) continue;
    if (c == QLatin1Char('\n')) {
      addCut(line, i + 1);
      if (i + 1 < n && text[i + 1] == QLatin1Char('\n')) addCut(line, i + 2);
    } else if (sentenceEnds.contains(c)) {
      addCut(sentence, i + 1);
    } else if (clauseMarks.contains(c)) {
      addCut(clause, i + 1);
    } else if (c == QLatin1Char(',') || c == QChar(0xFF0C)) {
      const bool insideNumber = i > 0 && i + 1 < n && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]);
      if (!insideNumber) addCut(clause, i + 1);
    }
  }
  return cuts;
}

}  // namespace app
