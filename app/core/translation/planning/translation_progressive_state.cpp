#include "app/core/translation/planning/translation_progressive_state.h"

#include "common/field_changes.h"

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
  using common::applyChange;
  TranslationProgressiveState next = *this;
  applyChange(next.acceptedSegments, changes.acceptedSegments);
  applyChange(next.allSegmentsRenderedMs, changes.allSegmentsRenderedMs);
  applyChange(next.currentSegmentIndex, changes.currentSegmentIndex);
  applyChange(next.displayedText, changes.displayedText);
  applyChange(next.failureReason, changes.failureReason);
  applyChange(next.failureSegmentId, changes.failureSegmentId);
  applyChange(next.firstSegmentRenderedMs, changes.firstSegmentRenderedMs);
  applyChange(next.overallStatus, changes.overallStatus);
  return next;
}

}  // namespace app
