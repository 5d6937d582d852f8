#include "app/core/translation/text/translation_output_guard.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <array>

#include "app/core/translation/text/mechanical_repetition.h"
#include "app/core/translation/text/prompt_leak.h"
#include "app/core/translation/text/protected_token_analysis.h"
#include "app/core/translation/text/script_counts.h"
#include "app/core/translation/text/translation_off_thread.h"

namespace app {

namespace {

// JavaScript's \s: Unicode space separators plus the ASCII and line controls and U+FEFF.
bool isJsSpace(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

}  // namespace

QString translationEscalationReasonName(TranslationEscalationReason reason) {
  static constexpr std::array<const char*, 7> names{"emptyOutput", "promptLeak", "protectedTokenChanged",
                                                    "repeatedOutput", "truncated", "wrongTargetLanguage",
                                                    "abnormalLength"};
  return QString::fromLatin1(names[static_cast<std::size_t>(reason)]);
}

QString TranslationGuardResult::finalGateResult() const {
  if (reason) return QStringLiteral("hard_failure");
  return changedNumericTokens.isEmpty() && numericWarnings.isEmpty() ? QStringLiteral("accepted")
                                                                     : QStringLiteral("accepted_with_warnings");
}

qsizetype significantLength(const QString& text) {
  qsizetype count = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (!isJsSpace(c)) ++count;
  }
  return count;
}

std::optional<double> lengthRatio(const QString& source, const QString& output) {
  const qsizetype sourceLength = significantLength(source);
  if (sourceLength < LengthBand{}.minimumSourceLength) return std::nullopt;
  return double(significantLength(output)) / double(sourceLength);
}

TranslationGuardResult StructuralTranslationOutputGuard::evaluateSync(bool reachedTokenLimit, const QString& source,
                                                                      const QString& targetLanguage,
                                                                      const QString& output) const {
  return evaluateSync(reachedTokenLimit, source, targetLanguage, output, std::nullopt);
}

TranslationGuardResult StructuralTranslationOutputGuard::evaluateSync(
    bool reachedTokenLimit, const QString& source, const QString& targetLanguage, const QString& output,
    const std::optional<ProtectedTokenAnalysis>& knownAnalysis) const {
  using R = TranslationEscalationReason;
  if (output.trimmed().isEmpty()) return {R::emptyOutput, {}, {}, {}};
  if (containsPromptLeakSignal(output)) return {R::promptLeak, {}, {}, {}};
  const ProtectedTokenAnalysis analysis = knownAnalysis ? *knownAnalysis : ProtectedTokenAnalysis::analyze(source, output);
  const auto verdict = [&](std::optional<R> reason) {
    TranslationGuardResult result{reason, analysis.missingCriticalTokens, analysis.changedNumericTokens,
                                  analysis.numericWarnings};
    if (!reason) result.missingCriticalTokens.clear();
    return result;
  };
  if (analysis.failed()) return verdict(R::protectedTokenChanged);
  if (looksMechanicallyRepeated(output)) return verdict(R::repeatedOutput);
  if (reachedTokenLimit) return verdict(R::truncated);
  if (scriptContradictsTargetLanguage(targetLanguage, output)) return verdict(R::wrongTargetLanguage);
  if (const auto ratio = lengthRatio(source, output);
      ratio && (*ratio < band_.minimumRatio || *ratio > band_.maximumRatio))
    return verdict(R::abnormalLength);
  return verdict(std::nullopt);
}

QCoro::Task<TranslationGuardResult> StructuralTranslationOutputGuard::evaluate(bool reachedTokenLimit, QString source,
                                                                               QString targetLanguage,
                                                                               QString output) const {
  if (!isHeavyTextWork(source.size() + output.size()))
    co_return evaluateSync(reachedTokenLimit, source, targetLanguage, output);
  // Started outside the co_await expression: GCC 12 destroys a closure that is a temporary of one twice.
  QFuture<TranslationGuardResult> future =
      QtConcurrent::run([guard = *this, reachedTokenLimit, source, targetLanguage, output] {
        return guard.evaluateSync(reachedTokenLimit, source, targetLanguage, output);
      });
  co_return co_await future;
}

}  // namespace app
