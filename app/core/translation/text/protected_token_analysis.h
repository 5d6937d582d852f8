#pragma once

#include <QString>
#include <QStringList>

namespace app {

// What of a source's URLs, e-mail addresses, placeholders and numbers did not reach the output.
struct ProtectedTokenAnalysis {
  QStringList missingCriticalTokens;
  QStringList changedNumericTokens;
  QStringList numericWarnings;

  // Only a lost critical token fails; changed numbers are warnings.
  bool failed() const { return !missingCriticalTokens.isEmpty(); }

  static ProtectedTokenAnalysis analyze(const QString& source, const QString& output);
};

// No-break and ideographic spaces to spaces, invisible format characters dropped, full-width ASCII
// to ASCII, then digit shapes folded.
QString normalizeForComparison(const QString& text);
// Full-width and Arabic-Indic digits to ASCII.
QString foldDigitShapesToAscii(const QString& text);

}  // namespace app
