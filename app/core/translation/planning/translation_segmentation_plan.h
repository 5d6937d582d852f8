#pragma once

#include <QString>

#include <vector>

#include "app/core/translation/planning/translation_workload_routing.h"

namespace app {

// One piece of the source: the exact substring at UTF-16 offsets start ... end (end exclusive).
struct TranslationSegment {
  QString id;
  QString text;
  int index = 0;
  qsizetype start = 0;
  qsizetype end = 0;
  qint64 sourceTokens = 0;
  std::vector<int> ocrParagraphIndexes;  // distinct, ascending
  bool operator==(const TranslationSegment&) const = default;
};

// Segments in source order, contiguous and covering the whole source.
struct TranslationSegmentationPlan {
  TranslationWorkloadClass workloadClass = TranslationWorkloadClass::shortText;
  TranslationModelStrategy modelStrategy = TranslationModelStrategy::smallSegmented;
  qint64 sourceTokenCount = 0;
  int segmentCount = 0;
  std::vector<TranslationSegment> segments;
  bool operator==(const TranslationSegmentationPlan&) const = default;
};

// One recognised line inside the source text and the paragraph it belongs to.
struct TranslationOcrBlock {
  qsizetype start = 0;
  qsizetype end = 0;
  int paragraphIndex = 0;
};

}  // namespace app
