#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include "app/core/inference/inference_execution_plan.h"
#include "common/clock.h"

namespace app {

// Starting CPU rate of a model before anything is measured, by model family and size.
double translationInitialCpuTokensPerSecond(const QString& modelId);

struct TranslationThroughputSample {
  InferencePlanBackend backend = InferencePlanBackend::cpu;
  double tokensPerSecond = 0.0;
  bool operator==(const TranslationThroughputSample&) const = default;
};

// The latest measured rate per model id, held once per engine and never persisted.
class TranslationThroughputMemory {
 public:
  // Ignores a blank id and a rate not above 0 or above 10000.
  void record(InferencePlanBackend backend, const QString& modelId, double tokensPerSecond);
  std::optional<TranslationThroughputSample> lookup(const QString& modelId) const;

 private:
  QHash<QString, TranslationThroughputSample> samples_;
};

// Expected output tokens per source token: 2.0 Chinese to English, 0.9 English to Chinese, else 1.12.
// Codes and labels are both understood.
double translationExpansionRatio(const QString& sourceLanguage, const QString& targetLanguage);

// Milliseconds one segment request may take, at least 10000.
qint64 translationSegmentBudgetMs(int maxOutputTokens, std::optional<double> tokensPerSecond, qint64 sourceTokens,
                                  double expansionRatio);

struct TranslationSegmentDeadlineOptions {
  double expansionRatio = 1.12;
  int maxOutputTokens = 0;
  std::optional<double> measuredTokensPerSecond;
  std::optional<qint64> overallDeadlineAtMs;
};

// Absolute milliseconds since the epoch, never earlier than now plus the segment's budget.
qint64 translationSegmentDeadlineAtMs(qint64 sourceTokens, const TranslationSegmentDeadlineOptions& options = {},
                                      const common::Clock& clock = common::systemClock());

}  // namespace app
