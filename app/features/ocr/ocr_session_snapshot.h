#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/features/ocr/ocr_state.h"

namespace app {

// An OCR session as it was kept; the controller decides what of it comes back.
struct OcrSessionSnapshot {
  std::optional<QString> sessionId;
  std::optional<ToolInput> originalInput;
  std::optional<ToolInput> input;
  std::optional<QRectF> cropRect;
  std::optional<OcrStatus> status;
  std::optional<OcrSource> source;
  std::optional<OcrCloudTier> cloudTier;
  std::optional<QString> modelId;
  std::optional<QString> language;
  QString recognizedText;
  QString editedText;
  bool manuallyEdited = false;
  std::int64_t requestRevision = 0;
  std::optional<QString> error;
  std::optional<std::int64_t> durationMs;
  std::optional<QString> completedPipelineId;    // not empty
  std::optional<QString> completedModelVersion;  // not empty
  std::optional<QString> completedRequestId;
  std::optional<QString> providerId;    // not empty
  std::optional<QString> cloudModelId;  // not empty
  std::optional<QString> modelAlias;    // not empty
  std::optional<HistoryToolContext> history;
};

}  // namespace app
