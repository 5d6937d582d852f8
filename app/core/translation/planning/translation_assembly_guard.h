#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/translation/planning/translation_segmentation_plan.h"

namespace app {

struct TranslationAssemblyCheck {
  bool ok = true;
  // "translation_plan_empty", "translation_segments_incomplete", "translation_segment_empty",
  // "translation_source_coverage_invalid" or "translation_source_coverage_incomplete".
  std::optional<QString> error;
};

// Checks that the outputs match the plan and that the plan covers the source exactly.
class TranslationAssemblyGuard {
 public:
  TranslationAssemblyCheck check(const TranslationSegmentationPlan& plan, const QStringList& outputs,
                                 const QString& sourceText) const;
};

}  // namespace app
