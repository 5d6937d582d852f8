#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

#include "app/core/history/history_query.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/ocr/cloud/cloud_ocr_gateways.h"
#include "app/shared/picture_input/picture_input_change.h"

namespace app {

enum class OcrStatus { idle, recognizing, success, empty, modelMissing, failed };
enum class OcrSource { local, cloud };
enum class OcrCloudTier { intelligent, professional };

// A recognition has ended: with text, without any, without its model or failed.
inline bool isFinalOcrStatus(OcrStatus status) {
  return status == OcrStatus::success || status == OcrStatus::failed || status == OcrStatus::empty ||
         status == OcrStatus::modelMissing;
}
QString ocrStatusName(OcrStatus status);
std::optional<OcrStatus> ocrStatusFromName(const QString& name);
QString ocrSourceName(OcrSource source);
std::optional<OcrSource> ocrSourceFromName(const QString& name);
QString ocrCloudTierName(OcrCloudTier tier);
std::optional<OcrCloudTier> ocrCloudTierFromName(const QString& name);

// Two inputs are the same when they name the same asset, file and revision.
bool sameToolInput(const std::optional<ToolInput>& a, const std::optional<ToolInput>& b);

// A number truncated and clamped to 0 .. 2^31 - 1 (times, seconds left); none for none or NaN.
std::optional<std::int64_t> clampedOcrCount(std::optional<double> value);

inline constexpr const char* kOcrAutoLanguage = "自动检测";

// What the OCR window knows, as one immutable value; every change makes a new one.
struct OcrState {
  QString sessionId;
  std::optional<ToolInput> originalInput;
  std::optional<ToolInput> input;
  std::optional<QRectF> cropRectOnOriginal;  // in the original's pixels
  OcrStatus status = OcrStatus::idle;
  OcrSource source = OcrSource::local;
  std::optional<OcrCloudTier> cloudTier;
  QString modelId = QStringLiteral("standard");
  QString language = QString::fromUtf8(kOcrAutoLanguage);
  QString recognizedText;
  QString editedText;
  bool manuallyEdited = false;
  std::int64_t requestRevision = 0;
  std::optional<QString> error;
  std::optional<ai::AiGatewayFailure> requestFailure;
  std::optional<HistoryToolContext> history;
  std::optional<QString> completedPipelineId;
  std::optional<QString> completedModelVersion;
  std::optional<QString> completedRequestId;
  std::optional<QString> agentRequestId;
  std::optional<QString> providerId;
  std::optional<QString> modelAlias;
  std::optional<std::int64_t> durationMs;
  std::map<QString, bool> pipelineInstalled;
  std::map<QString, QString> modelDownloadStates;
  std::map<QString, double> modelProgress;
  std::map<QString, std::int64_t> modelRemainingSeconds;
  std::map<QString, std::optional<QString>> modelErrors;

  // Every field but the session id; an unset member keeps the field. A clear flag wins over a value
  // for its fields, except clearResultMetadata, which yields to values given in the same change.
  struct Changes {
    PictureInputChange picture;
    std::optional<OcrStatus> status;
    std::optional<OcrSource> source;
    std::optional<OcrCloudTier> cloudTier;
    std::optional<QString> modelId;
    std::optional<QString> language;
    std::optional<QString> recognizedText;
    std::optional<QString> editedText;
    std::optional<bool> manuallyEdited;
    std::optional<std::int64_t> requestRevision;
    std::optional<QString> error;
    std::optional<ai::AiGatewayFailure> requestFailure;
    std::optional<HistoryToolContext> history;
    std::optional<QString> completedPipelineId;
    std::optional<QString> completedModelVersion;
    std::optional<QString> completedRequestId;
    std::optional<QString> agentRequestId;
    std::optional<QString> providerId;
    std::optional<QString> modelAlias;
    std::optional<std::int64_t> durationMs;
    std::optional<std::map<QString, bool>> pipelineInstalled;
    std::optional<std::map<QString, QString>> modelDownloadStates;
    std::optional<std::map<QString, double>> modelProgress;
    std::optional<std::map<QString, std::int64_t>> modelRemainingSeconds;
    std::optional<std::map<QString, std::optional<QString>>> modelErrors;
    bool clearCloudTier = false;
    bool clearError = false;
    bool clearRequestFailure = false;
    bool clearHistory = false;
    bool clearAgentRequestId = false;
    bool clearCompletedProvenance = false;
    bool clearResultMetadata = false;
  };

  OcrState copyWith(const Changes& changes) const;
};

}  // namespace app
