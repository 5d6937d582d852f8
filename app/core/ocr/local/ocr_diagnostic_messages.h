#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "app/core/ocr/local/ocr_backend_policy.h"
#include "app/core/ocr/local/ocr_diagnostics.h"
#include "common/json.h"

namespace app {

// What the service measured for one diagnostic request.
struct OcrDiagnosticMeasurements {
  QString requestId;
  QString pipelineId;
  QString modelVersion;
  OcrBackendDecision decision;
  std::vector<common::Json> reports;  // the runner's execution reports of this request
  int imageWidth = 0;
  int imageHeight = 0;
  qint64 fileSize = 0;
  QString inputSha256;
  std::optional<double> fileReadMs;
  std::optional<double> imageDecodeMs;
  std::optional<double> modelResolveLoadMs;
  bool pipelineCacheHit = false;
  double pipelineCacheLookupMs = 0;
  double pipelineCreateLoadMs = 0;
  std::optional<QString> pipelineRetireReason;
  std::optional<double> registryVerifyMs;
  QString registryVerifyMode;
  QString modelLeaseGeneration;
  QString pipelineCacheKey;
  qint64 pipelineMs = 0;
  std::optional<double> responseFinalizeMs;
  std::optional<OcrRunTrace> trace;
};

// The policy_* fields the runner adds to every execution report it keeps.
common::Json ocrPolicyReportFields(const OcrBackendDecision& decision);

// The reply's "uiDiagnostic" block; `text` and `lines` are the reply's own.
common::Json buildOcrUiDiagnostic(const OcrDiagnosticMeasurements& m, const QString& text, const common::Json& lines);

}  // namespace app
