#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "app/core/translation/text/layered_language_identifier.h"

namespace app {

struct PreparedLatinText {
  int elisionCount = 0;
  QString letters;
  QStringList tokens;
};

using LatinScores = std::vector<std::pair<QString, double>>;

struct CompactLatinVerdict {
  std::optional<QString> code;
  double confidence = 0.0;
  LatinScores scores;  // profile order
  // "CompactLatinVerdict(code: de, confidence: 0.9500, scores: {en: 1.5, ...})".
  QString toString() const;
};

// Tells English, Spanish, French, Portuguese and German apart by lexical profiles; names a language
// only when the best score leads the second clearly, over at least 20 letters.
class CompactLatinLanguageClassifier : public CompactLanguageClassifier {
 public:
  CompactClassification classifySync(const QString& text) const override;
  // Completes with classifySync; a long text is classified on a pool thread.
  QCoro::Task<CompactClassification> classify(QString text) const override;
  static CompactLatinVerdict classifyText(const QString& text);
};

PreparedLatinText prepareLatinText(const QString& text);
LatinScores scorePreparedText(const PreparedLatinText& prepared);
// Score descending, equal scores by code.
LatinScores rankedScores(LatinScores scores);
double confidenceForGap(double gap, double relativeGap);

}  // namespace app
