#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/translation/planning/translation_segmentation_plan.h"

namespace app {

enum class TranslationProgressStatus { idle, planning, translating, succeeded, failed };

QString translationProgressStatusName(TranslationProgressStatus status);

// The progress of one segmented translation of the window.
struct TranslationProgressiveState {
  std::optional<QString> requestId;
  std::optional<QString> failureSegmentId;
  std::optional<QString> failureReason;
  std::optional<QString> recommendation;
  std::optional<QString> recommendedModelId;
  // Shared by every progress value of one translation, so that a copy does not copy the plan.
  std::shared_ptr<const TranslationSegmentationPlan> plan;
  int currentSegmentIndex = 0;
  int segmentCount = 0;
  QStringList acceptedSegments;
  QString displayedText;
  TranslationProgressStatus overallStatus = TranslationProgressStatus::idle;
  std::optional<qint64> firstSegmentRenderedMs;
  std::optional<qint64> allSegmentsRenderedMs;

  static TranslationProgressiveState idle() { return {}; }

  // Absent arguments keep their values; request id, plan, count and recommendations are always kept.
  struct Changes {
    std::optional<QStringList> acceptedSegments;
    std::optional<qint64> allSegmentsRenderedMs;
    std::optional<int> currentSegmentIndex;
    std::optional<QString> displayedText;
    std::optional<QString> failureReason;
    std::optional<QString> failureSegmentId;
    std::optional<qint64> firstSegmentRenderedMs;
    std::optional<TranslationProgressStatus> overallStatus;
  };
  TranslationProgressiveState copyWith(const Changes& changes) const;

  bool operator==(const TranslationProgressiveState&) const = default;
};

}  // namespace app
