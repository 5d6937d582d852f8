#include "app/core/ocr/local/ocr_diagnostic_messages.h"

#include "common/crypto.h"
#include "common/json_fields.h"

namespace app {

namespace {

common::Json optionalMs(const std::optional<double>& ms) { return ms ? common::Json(*ms) : common::Json(); }

std::string sha(const std::string& text) { return common::sha256Hex(QByteArray::fromStdString(text)).toStdString(); }

bool mentionsRec(const common::Json& report) {
  common::Json name = common::memberOrNull(report, "model_file");
  if (!name.is_string()) name = common::memberOrNull(report, "model_id");
  return name.is_string() && QString::fromStdString(name.get<std::string>()).contains("rec", Qt::CaseInsensitive);
}

}  // namespace

common::Json ocrPolicyReportFields(const OcrBackendDecision& decision) {
  return {{"policy_requested_backend", wireName(decision.requestedBackend).toStdString()},
          {"policy_selected_backend", wireName(decision.selectedBackend).toStdString()},
          {"policy_reason", decision.reason.toStdString()},
          {"policy_version", decision.policyVersion.toStdString()},
          {"policy_pipeline_id", decision.pipelineId.toStdString()},
          {"policy_model_version", decision.modelVersion.toStdString()},
          {"policy_image_pixels", decision.imagePixels},
          {"policy_cache_key", decision.cacheKey().toStdString()}};
}

common::Json buildOcrUiDiagnostic(const OcrDiagnosticMeasurements& m, const QString& text, const common::Json& lines) {
  const common::Json first = m.reports.empty() ? common::Json::object() : m.reports.front();
  const std::string selected = wireName(m.decision.selectedBackend).toStdString();
  const common::Json actual = common::memberOrNull(first, "actual_backend");

  double transport = 0, postprocess = 0, encode = 0;
  qint64 legacyBytes = 0, compactBytes = 0;
  bool compactUsed = false;
  for (const auto& report : m.reports) {
    transport += common::numberOf(report, "base64_decode_ms").value_or(0.0) +
                 common::numberOf(report, "ort_tensor_create_ms").value_or(0.0) +
                 common::numberOf(report, "output_readback_ms").value_or(0.0) +
                 common::numberOf(report, "response_json_base64_encode_ms").value_or(0.0);
    if (common::memberOrNull(report, "compact_used") == true) {
      compactUsed = true;
      legacyBytes += static_cast<qint64>(common::numberOf(report, "legacy_equivalent_output_bytes").value_or(0.0));
      compactBytes += static_cast<qint64>(common::numberOf(report, "compact_output_bytes").value_or(0.0));
      postprocess += common::numberOf(report, "compact_postprocess_ms").value_or(0.0);
      encode += common::numberOf(report, "compact_encode_ms").value_or(0.0);
      transport += common::numberOf(report, "compact_encode_ms").value_or(0.0);
    } else if (mentionsRec(report)) {
      const double legacy = common::numberOf(report, "legacy_equivalent_output_bytes").value_or(0.0);
      legacyBytes += static_cast<qint64>(legacy > 0 ? legacy : common::numberOf(report, "tensor_output_bytes").value_or(0.0));
    }
  }
  common::Json fallback;
  if (actual.is_string() && !actual.get<std::string>().empty() && actual.get<std::string>() != selected)
    fallback = selected + "_to_" + actual.get<std::string>();
  common::Json workerGeneration = common::memberOrNull(first, "worker_generation");
  if (workerGeneration.is_null()) workerGeneration = common::memberOrNull(first, "generation");

  common::Json reasons = common::Json::array();
  if (m.trace)
    for (const auto& reason : m.trace->compactFallbackReasons()) reasons.push_back(reason.toStdString());

  common::Json lineTexts = common::Json::array(), polygons = common::Json::array(),
               rotations = common::Json::array(), confidences = common::Json::array();
  QStringList ordered;
  for (const auto& line : lines) {
    ordered.append(QString::fromStdString(line["text"].get<std::string>()));
    polygons.push_back(line["polygon"]);
    rotations.push_back(line["rotationDegrees"]);
    confidences.push_back(line["confidence"]);
  }
  const auto lineCount = static_cast<qint64>(lines.size());

  return {
      {"requestId", m.requestId.toStdString()},
      {"pipelineId", m.pipelineId.toStdString()},
      {"modelVersion", m.modelVersion.toStdString()},
      {"requestedBackend", wireName(m.decision.requestedBackend).toStdString()},
      {"actualBackend", actual.is_string() ? actual : common::Json(selected)},
      {"provider", common::memberOrNull(first, "provider")},
      {"device", common::memberOrNull(first, "device")},
      {"deviceLuid", common::memberOrNull(first, "device_luid")},
      {"imageWidth", m.imageWidth},
      {"imageHeight", m.imageHeight},
      {"fileSize", m.fileSize},
      {"inputSha256", m.inputSha256.toStdString()},
      {"fileReadMs", optionalMs(m.fileReadMs)},
      {"imageDecodeMs", optionalMs(m.imageDecodeMs)},
      {"modelResolveLoadMs", optionalMs(m.modelResolveLoadMs)},
      {"selectedBackend", selected},
      {"fallbackReason", fallback},
      {"pipelineCacheHit", m.pipelineCacheHit},
      {"pipelineCacheLookupMs", m.pipelineCacheLookupMs},
      {"pipelineCreateLoadMs", m.pipelineCreateLoadMs},
      {"pipelineRetireReason", m.pipelineRetireReason ? common::Json(m.pipelineRetireReason->toStdString()) : common::Json()},
      {"registryVerifyMs", optionalMs(m.registryVerifyMs)},
      {"registryVerifyMode", m.registryVerifyMode.toStdString()},
      {"modelLeaseGeneration", m.modelLeaseGeneration.toStdString()},
      {"pipelineCacheKey", m.pipelineCacheKey.toStdString()},
      {"workerGeneration", workerGeneration},
      {"workerExecutablePath", common::memberOrNull(first, "worker_executable_path")},
      {"workerCapabilities", common::memberOrNull(first, "worker_capabilities")},
      {"pipelineMs", m.pipelineMs},
      {"responseFinalizeMs", optionalMs(m.responseFinalizeMs)},
      {"workerTransportSerializationMs", m.reports.empty() ? common::Json() : common::Json(transport)},
      {"compactUsed", compactUsed},
      {"legacyEquivalentOutputBytes", legacyBytes},
      {"compactOutputBytes", compactBytes},
      {"compactReductionRatio", legacyBytes ? static_cast<double>(compactBytes) / legacyBytes : 0.0},
      {"compactPostprocessMs", postprocess},
      {"compactEncodeMs", encode},
      {"compactFallbackCount", static_cast<qint64>(reasons.size())},
      {"compactFallbackReasons", reasons},
      {"lineCount", lineCount},
      {"recBatchCount", m.trace ? common::Json(m.trace->recBatchCount()) : common::Json()},
      {"stageTimingsMs", m.trace ? m.trace->json.at("stageTimingsMs") : common::Json()},
      {"workerCallCount", static_cast<qint64>(m.reports.size())},
      {"quality",
       {{"textSha256", sha(text.toStdString())},
        {"orderedLineTextSha256", sha(ordered.join('\n').toStdString())},
        {"lineCount", lineCount},
        {"boxCount", lineCount},
        {"polygonSha256", sha(common::writeJson(polygons))},
        {"rotationSha256", sha(common::writeJson(rotations))},
        {"confidenceValues", confidences}}},
  };
}

}  // namespace app
