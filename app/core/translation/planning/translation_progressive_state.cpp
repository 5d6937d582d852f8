#include "app/core/translation/planning/translation_progressive_state.h"

namespace app {

QString translationProgressStatusName(TranslationProgressStatus status) {
  switch (status) {
    case TranslationProgressStatus::idle: return QStringLiteral("idle");
    case TranslationProgressStatus::planning: return QStringLiteral("planning");
    case TranslationProgressStatus::translating: return QStringLiteral("translating");
    case TranslationProgressStatus::succeeded: return QStringLiteral("succeeded");
    case TranslationProgressStatus::failed: return QStringLiteral("failed");
  }
  return {};
}

TranslationProgressiveState TranslationProgressiveState::copyWith(const Changes& changes) const {
  TranslationProgressiveState next = *this;
  if (changes.acceptedSegments) next.acceptedSegments = *changes.acceptedSegments;
  if (changes.allSegmentsRenderedMs) next.allSegmentsRenderedMs = changes.allSegmentsRenderedMs;
  if (changes.currentSegmentIndex) next.currentSegmentIndex = *changes.currentSegmentIndex;
  if (changes.displayedText) next.displayedText = *changes.displayedText;
  if (changes.failureReason) next.failureReason = changes.failureReason;
  if (changes.failureSegmentId) next.failureSegmentId = changes.failureSegmentId;
  if (changes.firstSegmentRenderedMs) next.firstSegmentRenderedMs = changes.firstSegmentRenderedMs;
  if (changes.overallStatus) next.overallStatus = *changes.overallStatus;
  return next;
}

}  // namespace app
