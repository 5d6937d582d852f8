#include "app/core/ocr/local/ocr_backend_policy.h"

#include <QtGlobal>

#include "app/core/ocr/messages/ocr_call_messages.h"

namespace app {

namespace {


}  // namespace

QString OcrBackendDecision::cacheKey() const {
  return QStringList{policyVersion, pipelineId, modelVersion, wireName(selectedBackend)}.join('|');
}

InferencePlanBackend OcrBackendPolicy::requestedBackend(const std::optional<QString>& value) {
  if (value) return ocrBackendNamed(*value);
  return askedBackend(std::nullopt);
}

InferencePlanBackend OcrBackendPolicy::askedBackend(std::optional<InferencePlanBackend> asked) {
  if (asked) return *asked;
  if (!qEnvironmentVariableIsSet("QUORVEL_OCR_BACKEND")) return InferencePlanBackend::autoSelect;
  return ocrBackendNamed(qEnvironmentVariable("QUORVEL_OCR_BACKEND"));
}

OcrBackendDecision OcrBackendPolicy::decide(int width, int height, const QString& modelVersion,
                                            const QString& pipelineId, const QString& requestType,
                                            InferencePlanBackend requested) {
  OcrBackendDecision decision;
  decision.requestedBackend = requested;
  decision.pipelineId = pipelineId;
  decision.modelVersion = modelVersion;
  decision.imagePixels = width >= 1 && height >= 1 ? static_cast<qint64>(width) * height : 0;
  switch (requested) {
    case InferencePlanBackend::cpu:
      decision.reason = QStringLiteral("explicit_cpu_request");
      break;
    case InferencePlanBackend::directml:
      decision.selectedBackend = InferencePlanBackend::directml;
      decision.reason = QStringLiteral("explicit_directml_request");
      break;
    case InferencePlanBackend::autoSelect:
      if (pipelineId == QLatin1String("ocr/ppocrv6-small")) {
        decision.reason = QStringLiteral("auto_cpu_small_model_policy");
      } else {
        const QString type = requestType.trimmed();
        decision.selectedBackend = InferencePlanBackend::directml;
        decision.reason = QStringLiteral("auto_directml_model_policy_") + (type.isEmpty() ? "ordinary" : type);
      }
      break;
    default:
      decision.reason = QStringLiteral("unsupported_backend_cpu_fallback");
  }
  return decision;
}

}  // namespace app
