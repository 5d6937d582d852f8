#pragma once

#include <QString>

#include <optional>

#include "app/core/inference/inference_execution_plan.h"

namespace app {

class TranslationModelSpec;

// Segment sizes in tokens for one request, from the model's window and output limit, the backend
// and the throughput.
struct TranslationSegmentationPolicy {
  qint64 targetTokens = 0;
  qint64 softMaxTokens = 0;
  qint64 hardMaxTokens = 0;
  qint64 minTokens = 0;
  qint64 directMaxTokens = 0;  // always softMaxTokens

  static TranslationSegmentationPolicy forRequest(const TranslationModelSpec& spec, InferencePlanBackend backend,
                                                  std::optional<double> tokensPerSecond,
                                                  const QString& sourceLanguage, const QString& targetLanguage);
  bool operator==(const TranslationSegmentationPolicy&) const = default;
};

}  // namespace app
