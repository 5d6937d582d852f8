#include "app/core/translation/text/compact_latin_language_classifier.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>

#include "app/core/translation/text/compact_latin_profiles.h"
#include "app/core/translation/text/language_detection_result.h"
#include "app/core/translation/text/latin_folds.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/text/translation_off_thread.h"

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
  // Letters and apostrophes are all in the basic plane, so code units serve as code points here:
  // a unit of a surrogate pair is a non-letter like the code point it belongs to.
  const QString folded = foldLatinCase(text);
  const auto* points = reinterpret_cast<const char16_t*>(folded.utf16());
  const qsizetype count = folded.size();
  // Written through a buffer of the largest size and cut to the letters found.
  prepared.letters.resize(count);
  char16_t* letters = reinterpret_cast<char16_t*>(prepared.letters.data());
  qsizetype letterCount = 0;
  // A token is the run of letters since tokenStart; cut out of the letters when it ends, rather
  // than grown one character at a time.
  qsizetype tokenStart = 0;
  const auto endToken = [&] {
    if (letterCount > tokenStart)
      prepared.tokens << QString(reinterpret_cast<const QChar*>(letters + tokenStart), letterCount - tokenStart);
    tokenStart = letterCount;
  };
  for (qsizetype i = 0; i < count; ++i) {
    const char32_t c = points[i];
    if (isLatinLetter(c)) {
      letters[letterCount++] = char16_t(c);
      continue;
    }
    endToken();
    if (isApostrophe(c) && !prepared.tokens.isEmpty() && prepared.tokens.last().size() == 1 &&
        elided.contains(prepared.tokens.last()) && i + 1 < count && isLatinLetter(points[i + 1]))
      ++prepared.elisionCount;
  }
  endToken();
  prepared.letters.truncate(letterCount);
  return prepared;
}

LatinScores scorePreparedText(const PreparedLatinText& prepared) {
  const std::vector<CompactLatinProfile>& profiles = compactLatinProfiles();
  const std::size_t profileCount = profiles.size();
  // Every profile character is one UTF-16 unit; most letters are below U+0250 and are counted in
  // a flat table, the rest in a hash.
  std::array<int, 0x250> commonLetterCounts{};
  QHash<char16_t, int> otherLetterCounts;
  for (const QChar c : prepared.letters) {
    if (c.unicode() < commonLetterCounts.size()) ++commonLetterCounts[c.unicode()];
    else ++otherLetterCounts[c.unicode()];
  }
  const auto letterCount = [&](char16_t c) {
    return c < commonLetterCounts.size() ? commonLetterCounts[c] : otherLetterCounts.value(c);
  };

  // A token's evidence depends on the token alone, and texts repeat their words: score each
  // distinct unshared token once per profile (primary, secondary).
  struct TokenEvidence {
    std::vector<double> primary;
    std::vector<double> secondary;
  };
  const QSet<QString>& shared = compactLatinSharedSurfaceForms();
  QHash<QString, std::size_t> distinctIndex;
  std::vector<TokenEvidence> distinct;
  std::vector<std::size_t> inOrder;
  inOrder.reserve(prepared.tokens.size());
  for (const QString& token : prepared.tokens) {
    auto found = distinctIndex.constFind(token);
    if (found == distinctIndex.constEnd()) {
      found = distinctIndex.insert(token, distinct.size());
      const QString surface = foldLatinSurfaceDiacritics(token);
      TokenEvidence e;
      if (!shared.contains(surface)) {
        for (const CompactLatinProfile& profile : profiles) {
          double primary = tokenScore(profile, token, surface);
          for (const QString& gram : profile.ngrams) {
            if (const int n = occurrences(token, gram); n > 0) primary += 0.4 * std::min(n, 3);
          }
          double secondary = 0.0;
          for (const QString& gram : profile.secondaryNgrams) {
            if (const int n = occurrences(token, gram); n > 0) secondary += 0.15 * std::min(n, 3);
          }
          e.primary.push_back(primary);
          e.secondary.push_back(secondary);
        }
      }
      distinct.push_back(std::move(e));
    }
    inOrder.push_back(*found);
  }

  // Each profile's sums run in token order, so that they match a token-by-token walk exactly; the
  // tokens are the outer loop, so a token's evidence is read once for all profiles.
  std::vector<double> score(profileCount, 0.0);
  bool anyUnshared = false;
  for (const std::size_t token : inOrder) {
    const TokenEvidence& e = distinct[token];
    if (e.primary.empty()) continue;
    anyUnshared = true;
    for (std::size_t p = 0; p < profileCount; ++p) score[p] += e.primary[p];
  }
  std::vector<bool> withSecondary(profileCount, false);
  for (std::size_t p = 0; p < profileCount; ++p) {
    const CompactLatinProfile& profile = profiles[p];
    for (const QString& c : profile.strongCharacters) score[p] += letterCount(c.front().unicode());
    for (const QString& c : profile.weakCharacters) score[p] += 0.25 * letterCount(c.front().unicode());
    if (profile.code == QLatin1String("fr")) score[p] += 0.7 * std::min(prepared.elisionCount, 3);
    withSecondary[p] = score[p] > 0 && anyUnshared;
  }
  for (const std::size_t token : inOrder) {
    const TokenEvidence& e = distinct[token];
    if (e.primary.empty()) continue;
    for (std::size_t p = 0; p < profileCount; ++p) {
      if (withSecondary[p]) score[p] += e.secondary[p];
    }
  }
  LatinScores scores;
  scores.reserve(profileCount);
  for (std::size_t p = 0; p < profileCount; ++p) scores.emplace_back(profiles[p].code, score[p]);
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

CompactClassification CompactLatinLanguageClassifier::classifySync(const QString& text) const {
  const CompactLatinVerdict verdict = classifyText(text);
  return {verdict.code, verdict.confidence};
}

QCoro::Task<CompactClassification> CompactLatinLanguageClassifier::classify(QString text) const {
  // Stateless: the pool thread needs no object, only the text.
  if (!isHeavyTextWork(text.size())) co_return classifySync(text);
  QFuture<CompactLatinVerdict> future = QtConcurrent::run(&CompactLatinLanguageClassifier::classifyText, text);
  const CompactLatinVerdict verdict = co_await future;
  co_return CompactClassification{verdict.code, verdict.confidence};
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
