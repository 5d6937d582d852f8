#include "app/core/translation/planning/translation_throughput.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

bool isEnglish(const QString& language) {
  const QString value = language.trimmed().toLower();
  return value == QLatin1String("en") || value == QLatin1String("english") || value.startsWith(QLatin1String("en-")) ||
         value.contains(QStringLiteral("英语")) || value.contains(QStringLiteral("英文"));
}

bool isChinese(const QString& language) {
  const QString value = language.trimmed().toLower();
  return value.startsWith(QLatin1String("zh")) || value.contains(QStringLiteral("中文")) ||
         value == QLatin1String("chinese");
}

// Rounds up what is an integer but for binary rounding (100 x 1.12 is 112, not 112.00000000000001).
qint64 ceilOfDecimal(double value) { return static_cast<qint64>(std::ceil(value - 1e-9 * std::max(1.0, std::abs(value)))); }

}  // namespace

double translationInitialCpuTokensPerSecond(const QString& modelId) {
  static const std::pair<const char*, double> kRates[] = {
      {"translategemma-12b", 5}, {"hy-mt2-7b", 8}, {"translategemma-4b", 12}, {"hy-mt2-1.8b", 20}};
  for (const auto& [fragment, rate] : kRates) {
    if (modelId.contains(QLatin1String(fragment))) return rate;
  }
  return 30;
}

void TranslationThroughputMemory::record(InferencePlanBackend backend, const QString& modelId, double tokensPerSecond) {
  if (modelId.trimmed().isEmpty() || !(tokensPerSecond > 0) || tokensPerSecond > 10000) return;
  samples_.insert(modelId, {backend, tokensPerSecond});
}

std::optional<TranslationThroughputSample> TranslationThroughputMemory::lookup(const QString& modelId) const {
  const auto found = samples_.constFind(modelId);
  if (found == samples_.cend()) return std::nullopt;
  return *found;
}

double translationExpansionRatio(const QString& sourceLanguage, const QString& targetLanguage) {
  if (isChinese(sourceLanguage) && isEnglish(targetLanguage)) return 2.0;
  if (isEnglish(sourceLanguage) && isChinese(targetLanguage)) return 0.9;
  return 1.12;
}

qint64 translationSegmentBudgetMs(int maxOutputTokens, std::optional<double> tokensPerSecond, qint64 sourceTokens,
                                  double expansionRatio) {
  if (sourceTokens < 1) return 10000;
  const double ratio = expansionRatio > 0 ? expansionRatio : 1.12;
  const auto expected = ceilOfDecimal(double(sourceTokens) * ratio);
  const qint64 outputTokens = maxOutputTokens >= 1 && maxOutputTokens < expected ? maxOutputTokens : expected;
  const double rate = tokensPerSecond && *tokensPerSecond > 0 ? *tokensPerSecond : 30.0;
  const qint64 generationMs = ceilOfDecimal(double(outputTokens) / rate * 1000.0);
  return std::max<qint64>(10000, ceilOfDecimal(double(generationMs) * 1.6) + 3000);
}

qint64 translationSegmentDeadlineAtMs(qint64 sourceTokens, const TranslationSegmentDeadlineOptions& options,
                                      const common::Clock& clock) {
  const qint64 now = clock.wallMillis();
  const qint64 budget = translationSegmentBudgetMs(options.maxOutputTokens, options.measuredTokensPerSecond,
                                                   sourceTokens, options.expansionRatio);
  if (options.overallDeadlineAtMs && *options.overallDeadlineAtMs - now >= budget) return *options.overallDeadlineAtMs;
  return now + budget;
}

}  // namespace app
