#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "app/core/ocr/local/ocr_geometry.h"
#include "common/json.h"

namespace app {

struct OcrTraceContext {
  QString requestId;
  QString inputSha256;
  QString pipelineId;
  QString modelVersion;
};

struct OcrTensorStats {
  double min = 0;
  double max = 0;
  qint64 argmax = 0;
};

// Smallest and largest finite value and the first index of the largest. Throws
// OcrModelContractFailure for an empty or wholly non-finite output.
OcrTensorStats ocrTensorStats(const float* values, std::size_t count);

// The model calls, byte counts and batch layout of one run.
struct OcrRunEvidence {
  common::Json stageCallCounts = common::Json::object();
  common::Json recBatchCropSizes = common::Json::array();
  common::Json recBatchWidths = common::Json::array();
  common::Json recBatchInputShapes = common::Json::array();
  qint64 tensorInputBytes = 0;
  qint64 tensorOutputBytes = 0;
  bool compactUsed = false;
  qint64 legacyEquivalentOutputBytes = 0;
  qint64 compactOutputBytes = 0;
  double compactPostprocessMs = 0;
  double compactEncodeMs = 0;
  QStringList compactFallbackReasons;

  void recordWorkerCall(const QString& stage, qint64 inputBytes, qint64 outputBytes);
  void recordCompactOutput(qint64 compactBytes, qint64 legacyEquivalentBytes);
};

// The evidence of one diagnostic run, in the JSON form the diagnostic reply carries (keys in the
// trace's order).
struct OcrRunTrace {
  common::Json json;
  QStringList compactFallbackReasons() const;
  qint64 recBatchCount() const { return static_cast<qint64>(json.at("recBatchInputShapes").size()); }
};

// A native run's execution report as the worker wrote it, with the backend decision's policy_*
// fields and "model_file"; the diagnostic reply reads it.
struct OcrExecutionReport {
  common::Json fields;
};

using OcrStopwatch = std::optional<QElapsedTimer>;

// Collects one run's measurements; every operation is a no-op unless a trace context was given.
class OcrDiagnosticCollector {
 public:
  explicit OcrDiagnosticCollector(bool enabled) : enabled_(enabled) {}
  bool enabled() const { return enabled_; }

  OcrStopwatch startStage() const;
  void recordStage(const char* key, OcrStopwatch& stopwatch);
  void addStageMs(const char* key, double ms);
  void recordWorkerCall(const QString& stage, qint64 inputBytes, qint64 outputBytes, OcrStopwatch& stopwatch);
  void recordCrop(const QImage& crop);
  void recordCropHash(QString sha256, int width, int height);
  void recordCompactFallback(const QString& reason);
  void recordCompactOutput(qint64 compactBytes, qint64 legacyEquivalentBytes);
  void recordBatch(const std::vector<QSize>& cropSizes, int width, const std::vector<qint64>& inputShape);
  void recordRecInputShape(const std::vector<qint64>& shape);
  void recordRecOutput(const std::vector<qint64>& shape, const OcrTensorStats& stats);
  void recordDecoded(const QString& text, double confidence);
  void recordPipelineTotal(OcrStopwatch& stopwatch);

  struct TraceInputs {
    OcrTraceContext context;
    std::vector<OcrTextBox> boxes;
    double scaleX = 1;
    double scaleY = 1;
    double modelLoadMs = 0;
    std::vector<qint64> detInputShape;
    std::vector<qint64> detOutputShape;
    OcrTensorStats detStats;
    QString joinedText;
  };
  // A state error when the collector is disabled.
  OcrRunTrace buildTrace(const TraceInputs& inputs) const;

 private:
  bool enabled_;
  common::Json stageTimings_ = common::Json::object();
  common::Json recInputShapes_ = common::Json::array();
  common::Json recOutputShapes_ = common::Json::array();
  common::Json recStats_ = common::Json::array();
  common::Json cropHashes_ = common::Json::array();
  common::Json cropSizes_ = common::Json::array();
  common::Json decodedTexts_ = common::Json::array();
  common::Json confidences_ = common::Json::array();
  OcrRunEvidence evidence_;
};

// SHA-256 (lowercase hex) of the crop's PNG encoding.
QString ocrCropSha256(const QImage& crop);
double elapsedMs(const QElapsedTimer& timer);

}  // namespace app
