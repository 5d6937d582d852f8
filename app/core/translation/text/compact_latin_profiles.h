#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// One language's lexical profile. Word sets hold feature-folded words without shared surface forms.
struct CompactLatinProfile {
  QString code;
  QSet<QString> functionWords;     // 1.5
  QSet<QString> contentWords;      // 0.7
  QStringList strongSuffixes;      // 0.8
  QStringList weakSuffixes;        // 0.35
  QStringList prefixes;            // 0.6
  QStringList strongCharacters;    // 1.0 per occurrence
  QStringList weakCharacters;      // 0.25 per occurrence
  QStringList ngrams;              // 0.4 per occurrence, at most three
  QStringList secondaryNgrams;     // 0.15 per occurrence, at most three
};

// en, es, fr, pt, de.
const std::vector<CompactLatinProfile>& compactLatinProfiles();
// Words that carry no evidence for any language (surface-folded).
const QSet<QString>& compactLatinSharedSurfaceForms();
QStringList splitFeatures(const QString& text);
QSet<QString> discriminatingWords(const QString& words, const QSet<QString>& shared);

}  // namespace app
