#include "app/core/translation/planning/translation_segment_boundaries.h"

#include <QRegularExpression>

#include "common/js_regex.h"

namespace app {

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void addCut(std::vector<qsizetype>& cuts, qsizetype offset) {
  if (cuts.empty() || cuts.back() != offset) cuts.push_back(offset);
}

enum class Mark { none, quote, opening, closing, lineBreak, sentenceEnd, clause, comma };

// One switch instead of set look-ups: this runs once per code unit of the text. Letters and CJK
// ideographs, most of any text, are answered before it.
Mark markOf(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'\u4E00' && c <= u'\u9FFF')) return Mark::none;
  switch (c) {
    case u'"': case u'\u201C': case u'\u201D': case u'\u2018': case u'\u2019':
      return Mark::quote;
    case u'\uFF08': case u'(': case u'[': case u'{': case u'<':
      return Mark::opening;
    case u'\uFF09': case u')': case u']': case u'}': case u'>':
      return Mark::closing;
    case u'\n':
      return Mark::lineBreak;
    case u'\u3002': case u'\uFF01': case u'\uFF1F': case u'\uFF1B': case u'!': case u'?': case u';': case u'\u2026':
      return Mark::sentenceEnd;
    case u'\u3001': case u'\uFF1A': case u':':
      return Mark::clause;
    case u',': case u'\uFF0C':
      return Mark::comma;
    default:
      return Mark::none;
  }
}

}  // namespace

TranslationSegmentCuts TranslationSegmentCuts::find(const QString& text) {
  static const QRegularExpression protectedPattern = common::jsRegex(QStringLiteral("https?://\\S+|\\{[^{}\\n]+\\}"));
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
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    while (i >= protectedEnd && protectedRanges.hasNext()) {
      const QRegularExpressionMatch match = protectedRanges.next();
      protectedStart = match.capturedStart();
      protectedEnd = match.capturedEnd();
    }
    if (i >= protectedStart && i < protectedEnd) {
      for (qsizetype inside = i + 1; inside < protectedEnd; ++inside) cuts.guarded[std::size_t(inside)] = true;
      if (inQuote || depth > 0) cuts.guarded[std::size_t(protectedEnd)] = true;
      i = protectedEnd - 1;
      continue;
    }
    const Mark mark = markOf(units[i]);
    if (mark == Mark::quote) inQuote = !inQuote;
    else if (mark == Mark::opening) ++depth;
    else if (mark == Mark::closing && depth > 0) --depth;
    // The state after this character decides whether a cut just after it is guarded (every offset
    // starts unguarded and is decided once).
    if (inQuote || depth > 0) {
      cuts.guarded[std::size_t(i + 1)] = true;
      continue;
    }
    switch (mark) {
      case Mark::lineBreak:
        addCut(line, i + 1);
        if (i + 1 < n && units[i + 1] == u'\n') addCut(line, i + 2);
        break;
      case Mark::sentenceEnd: addCut(sentence, i + 1); break;
      case Mark::clause: addCut(clause, i + 1); break;
      case Mark::comma:
        if (!(i > 0 && i + 1 < n && isAsciiDigit(units[i - 1]) && isAsciiDigit(units[i + 1]))) addCut(clause, i + 1);
        break;
      default: break;
    }
  }
  return cuts;
}

}  // namespace app
