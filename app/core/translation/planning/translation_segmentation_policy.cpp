#include "app/core/translation/planning/translation_segmentation_policy.h"

#include <algorithm>
#include <cmath>

#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/planning/translation_throughput.h"

namespace app {

namespace {

qint64 floorOf(double value) { return static_cast<qint64>(std::floor(value)); }

}  // namespace

TranslationSegmentationPolicy TranslationSegmentationPolicy::forRequest(const TranslationModelSpec& spec,
                                                                        InferencePlanBackend backend,
                                                                        std::optional<double> tokensPerSecond,
                                                                        const QString& sourceLanguage,
                                                                        const QString& targetLanguage) {
  const double ratio = translationExpansionRatio(sourceLanguage, targetLanguage);
  const qint64 maxNew = spec.maxNewTokens();
  const qint64 reserve = std::max<qint64>(maxNew / 16, 32);
  const qint64 promptOverhead = spec.promptFamily() == TranslationPromptFamily::translateGemma ? 160 : 64;
  const qint64 contextBudget = std::max<qint64>(spec.contextTokens() - promptOverhead - reserve - 160, 32);
  const qint64 contextBound = std::max<qint64>(floorOf(double(contextBudget) / (1 + ratio)), 32);
  const qint64 outputBound = std::max<qint64>(floorOf(double(maxNew) * 0.85 / ratio), 32);

  TranslationSegmentationPolicy policy;
  policy.hardMaxTokens = std::min(contextBound, outputBound);

  const bool cpu = backend == InferencePlanBackend::cpu;
  double fill = cpu ? 0.574 : 0.7;
  if (tokensPerSecond && *tokensPerSecond < 20) fill *= 0.65;
  fill = std::clamp(fill, 0.35, 1.0);
  qint64 target = std::max<qint64>(std::min(floorOf(double(policy.hardMaxTokens) * fill), policy.hardMaxTokens), 24);
  const std::optional<double> capRate = tokensPerSecond ? tokensPerSecond : cpu ? std::optional<double>(30.0) : std::nullopt;
  if (capRate && *capRate > 0) target = std::min(target, std::max<qint64>(floorOf(*capRate * 8 / ratio), 24));
  policy.targetTokens = target;

  const qint64 slack = floorOf(double(policy.hardMaxTokens - target) * 0.5);
  policy.softMaxTokens = std::max(std::min(policy.hardMaxTokens, target + slack), target);
  policy.minTokens = std::max<qint64>(std::min(target, floorOf(double(target) * 0.18)), 16);
  policy.directMaxTokens = policy.softMaxTokens;
  return policy;
}

}  // namespace app
