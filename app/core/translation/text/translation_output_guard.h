#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

#include "app/core/translation/text/protected_token_analysis.h"

namespace app {

enum class TranslationEscalationReason {
  emptyOutput,
  promptLeak,
  protectedTokenChanged,
  repeatedOutput,
  truncated,
  wrongTargetLanguage,
  abnormalLength,
};

QString translationEscalationReasonName(TranslationEscalationReason reason);

struct TranslationGuardResult {
  std::optional<TranslationEscalationReason> reason;
  QStringList missingCriticalTokens;
  QStringList changedNumericTokens;
  QStringList numericWarnings;

  bool accepted() const { return !reason.has_value(); }
  // "accepted", "accepted_with_warnings" or "hard_failure".
  QString finalGateResult() const;
};

// The allowed output-to-source length ratio, judged only from a significant source length on.
struct LengthBand {
  double minimumRatio = 0.15;
  double maximumRatio = 6.0;
  int minimumSourceLength = 20;
};

// The structural check of every engine output: the first failing test gives the reason.
class StructuralTranslationOutputGuard {
 public:
  TranslationGuardResult evaluateSync(bool reachedTokenLimit, const QString& source, const QString& targetLanguage,
                                      const QString& output) const;
  // The same, with the protected-token analysis of this source and output already made by the caller.
  TranslationGuardResult evaluateSync(bool reachedTokenLimit, const QString& source, const QString& targetLanguage,
                                      const QString& output,
                                      const std::optional<ProtectedTokenAnalysis>& knownAnalysis) const;
  // Completes with evaluateSync on the same arguments; long texts are checked on a pool thread by a
  // copy of this guard.
  QCoro::Task<TranslationGuardResult> evaluate(bool reachedTokenLimit, QString source, QString targetLanguage,
                                               QString output) const;
  const LengthBand& band() const { return band_; }

 private:
  LengthBand band_;
};

// Code points left after every white-space character is removed.
qsizetype significantLength(const QString& text);
// Significant length of the output over that of the source; none for a source under 20.
std::optional<double> lengthRatio(const QString& source, const QString& output);

}  // namespace app
