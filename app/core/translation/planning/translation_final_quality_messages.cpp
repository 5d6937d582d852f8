#include "app/core/translation/planning/translation_final_quality_messages.h"

namespace app {

common::Json encodeTranslationFinalQuality(const TranslationFinalQualityResult& result) {
  common::Json warnings = common::Json::array();
  for (const QString& warning : result.warnings) warnings.push_back(warning.toStdString());
  return common::Json{
      {"accepted", result.accepted},
      {"hardFailureCode", result.hardFailureCode ? common::Json(result.hardFailureCode->toStdString()) : common::Json(nullptr)},
      {"warnings", warnings},
      {"checkedSegments", result.checkedSegments},
      {"missingCriticalTokensCount", result.missingCriticalTokensCount},
      {"numericWarningCount", result.numericWarningCount},
      {"duplicateOverlapDetected", result.duplicateOverlapDetected},
      {"elapsedMs", result.elapsedMs},
      {"finalGateResult", result.finalGateResult.toStdString()},
  };
}

}  // namespace app
