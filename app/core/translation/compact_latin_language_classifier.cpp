#include "app/core/translation/compact_latin_language_classifier.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

#include "app/core/translation/compact_latin_profiles.h"
#include "app/core/translation/language_detection_result.h"
#include "app/core/translation/latin_folds.h"
#include "app/core/translation/translation_languages.h"

namespace app {

namespace {

bool isLatinLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x2C60 && c <= 0x2C7F) ||
         (c >= 0xFB00 && c <= 0xFB06);
}

bool isApostrophe(char32_t c) { return c == 0x27 || c == 0x2018 || c == 0x2019 || c == 0x2BC; }

int occurrences(const QString& token, const QString& gram) {
  if (gram.isEmpty() || gram.size() > token.size()) return 0;
  int count = 0;
  for (qsizetype at = token.indexOf(gram); at >= 0; at = token.indexOf(gram, at + 1)) ++count;
  return count;
}

bool endsWithAny(const QString& token, const QStringList& suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& suffix) {
    return token.endsWith(suffix) && token.size() >= suffix.size() + 3;
  });
}

double tokenScore(const CompactLatinProfile& profile, const QString& token, const QString& surface) {
  if (profile.functionWords.contains(surface)) return 1.5;
  if (profile.contentWords.contains(surface)) return 0.7;
  if (endsWithAny(token, profile.strongSuffixes)) return 0.8;
  if (endsWithAny(token, profile.weakSuffixes)) return 0.35;
  const bool prefixed = std::any_of(profile.prefixes.begin(), profile.prefixes.end(), [&](const QString& prefix) {
    return token.startsWith(prefix) && token.size() >= prefix.size() + 4;
  });
  return prefixed ? 0.6 : 0.0;
}

}  // namespace

PreparedLatinText prepareLatinText(const QString& text) {
  static const QString elided = QStringLiteral("ldjqnscmt");
  PreparedLatinText prepared;
  const QList<uint> points = QStringView(foldLatinCase(text)).toUcs4();
  QString current;
  for (qsizetype i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (isLatinLetter(c)) {
      const QString letter = QString::fromUcs4(&c, 1);
      current += letter;
      prepared.letters += letter;
      continue;
    }
    if (!current.isEmpty()) prepared.tokens << std::exchange(current, QString());
    if (isApostrophe(c) && !prepared.tokens.isEmpty() && prepared.tokens.last().size() == 1 &&
        elided.contains(prepared.tokens.last()) && i + 1 < points.size() && isLatinLetter(points[i + 1]))
      ++prepared.elisionCount;
  }
  if (!current.isEmpty()) prepared.tokens << current;
  return prepared;
}

LatinScores scorePreparedText(const PreparedLatinText& prepared) {
  QHash<QString, int> letterCounts;
  for (const char32_t c : QStringView(prepared.letters).toUcs4()) ++letterCounts[QString::fromUcs4(&c, 1)];
  const QSet<QString>& shared = compactLatinSharedSurfaceForms();
  QStringList surfaces;
  for (const QString& token : prepared.tokens) surfaces << foldLatinSurfaceDiacritics(token);

  LatinScores scores;
  for (const CompactLatinProfile& profile : compactLatinProfiles()) {
    double score = 0.0;
    bool anyUnshared = false;
    for (qsizetype i = 0; i < prepared.tokens.size(); ++i) {
      if (shared.contains(surfaces[i])) continue;
      anyUnshared = true;
      score += tokenScore(profile, prepared.tokens[i], surfaces[i]);
      for (const QString& gram : profile.ngrams) {
        if (const int n = occurrences(prepared.tokens[i], gram); n > 0) score += 0.4 * std::min(n, 3);
      }
    }
    for (const QString& c : profile.strongCharacters) score += letterCounts.value(c);
    for (const QString& c : profile.weakCharacters) score += 0.25 * letterCounts.value(c);
    if (profile.code == QLatin1String("fr")) score += 0.7 * std::min(prepared.elisionCount, 3);
    if (score > 0 && anyUnshared) {
      for (qsizetype i = 0; i < prepared.tokens.size(); ++i) {
        if (shared.contains(surfaces[i])) continue;
        for (const QString& gram : profile.secondaryNgrams) {
          if (const int n = occurrences(prepared.tokens[i], gram); n > 0) score += 0.15 * std::min(n, 3);
        }
      }
    }
    scores.emplace_back(profile.code, score);
  }
  return scores;
}

LatinScores rankedScores(LatinScores scores) {
  std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return scores;
}

double confidenceForGap(double gap, double relativeGap) {
  const double a = std::clamp((gap - 2.0) / 4.0, 0.0, 1.0);
  const double b = std::clamp(relativeGap / 0.35, 0.0, 1.0);
  const double c = (0.8 + (0.95 - 0.8) * a) * b;
  return std::clamp(c, 0.0, 0.95);
}

CompactLatinVerdict CompactLatinLanguageClassifier::classifyText(const QString& text) {
  const PreparedLatinText prepared = prepareLatinText(text);
  CompactLatinVerdict verdict{std::nullopt, 0.0, scorePreparedText(prepared)};
  if (prepared.letters.size() < 20) return verdict;
  const LatinScores ranked = rankedScores(verdict.scores);
  const auto& [topCode, top] = ranked[0];
  const double second = ranked[1].second;
  if (!(top > 0)) return verdict;
  if (!TranslationLanguages::isSupportedCode(topCode) || !TranslationLanguages::isLatinScript(topCode)) return verdict;
  const double gap = top - second;
  const double relativeGap = gap / top;
  const double confidence = confidenceForGap(gap, relativeGap);
  if (relativeGap >= 0.35 && gap >= 2.0 && confidence >= 0.8) {
    verdict.code = topCode;
    verdict.confidence = confidence;
  }
  return verdict;
}

CompactClassification CompactLatinLanguageClassifier::classify(const QString& text) const {
  const CompactLatinVerdict verdict = classifyText(text);
  return {verdict.code, verdict.confidence};
}

QString CompactLatinVerdict::toString() const {
  QStringList entries;
  for (const auto& [code, score] : scores) {
    entries << code + QStringLiteral(": ") + shortestDecimalText(score);
  }
  return QStringLiteral("CompactLatinVerdict(code: %1, confidence: %2, scores: {%3})")
      .arg(code.value_or(QStringLiteral("undetermined")), QString::number(confidence, 'f', 4),
           entries.join(QStringLiteral(", ")));
}

}  // namespace app
