#include "app/core/translation/planning/translation_assembly_guard.h"

namespace app {

TranslationAssemblyCheck TranslationAssemblyGuard::check(const TranslationSegmentationPlan& plan,
                                                         const QStringList& outputs, const QString& sourceText) const {
  const auto failure = [](const char* error) { return TranslationAssemblyCheck{false, QString::fromLatin1(error)}; };
  if (!sourceText.trimmed().isEmpty() && plan.segments.empty()) return failure("translation_plan_empty");
  if (outputs.size() != qsizetype(plan.segments.size())) return failure("translation_segments_incomplete");
  for (qsizetype i = 0; i < outputs.size(); ++i) {
    if (outputs[i].trimmed().isEmpty() && !plan.segments[size_t(i)].text.trimmed().isEmpty())
      return failure("translation_segment_empty");
  }
  qsizetype cursor = 0;
  for (const TranslationSegment& segment : plan.segments) {
    if (segment.start != cursor || segment.end < segment.start) return failure("translation_source_coverage_invalid");
    cursor = segment.end;
  }
  if (cursor != sourceText.size()) return failure("translation_source_coverage_incomplete");
  return {};
}

}  // namespace app
