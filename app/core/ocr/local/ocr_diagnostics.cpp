#include "app/core/ocr/local/ocr_diagnostics.h"

#include <cmath>
#include <stdexcept>

#include <QBuffer>

#include "app/core/ocr/local/ocr_model_contract.h"
#include "common/crypto.h"

namespace app {

namespace {

common::Json shapeJson(const std::vector<qint64>& shape) { return common::Json(shape); }

common::Json statsJson(const OcrTensorStats& stats) {
  return {{"min", stats.min}, {"max", stats.max}, {"argmax", stats.argmax}};
}

}  // namespace

double elapsedMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed() / 1000) / 1000.0; }

OcrTensorStats ocrTensorStats(const float* values, std::size_t count) {
  if (count == 0) throw OcrModelContractFailure(QStringLiteral("empty inference output"));
  std::optional<OcrTensorStats> stats;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    if (!stats) {
      stats = OcrTensorStats{v, v, static_cast<qint64>(i)};
      continue;
    }
    stats->min = std::min(stats->min, v);
    if (v > stats->max) {
      stats->max = v;
      stats->argmax = static_cast<qint64>(i);
    }
  }
  if (!stats) throw OcrModelContractFailure(QStringLiteral("inference output is not finite"));
  return *stats;
}

void OcrRunEvidence::recordWorkerCall(const QString& stage, qint64 inputBytes, qint64 outputBytes) {
  for (const auto& key : {stage.toStdString(), std::string("worker")})
    stageCallCounts[key] = stageCallCounts.value(key, std::int64_t{0}) + 1;
  tensorInputBytes += inputBytes;
  tensorOutputBytes += outputBytes;
}

void OcrRunEvidence::recordCompactOutput(qint64 compactBytes, qint64 legacyEquivalentBytes) {
  compactUsed = true;
  legacyEquivalentOutputBytes += legacyEquivalentBytes;
  compactOutputBytes += compactBytes;
}

QStringList OcrRunTrace::compactFallbackReasons() const {
  QStringList reasons;
  for (const auto& reason : json.at("compactFallbackReasons")) reasons.append(QString::fromStdString(reason));
  return reasons;
}

OcrStopwatch OcrDiagnosticCollector::startStage() const {
  if (!enabled_) return std::nullopt;
  QElapsedTimer timer;
  timer.start();
  return timer;
}

void OcrDiagnosticCollector::addStageMs(const char* key, double ms) {
  if (!enabled_) return;
  stageTimings_[key] = stageTimings_.value(key, 0.0) + ms;
}

void OcrDiagnosticCollector::recordStage(const char* key, OcrStopwatch& stopwatch) {
  if (!enabled_ || !stopwatch) return;
  addStageMs(key, elapsedMs(*stopwatch));
  stopwatch.reset();
}

void OcrDiagnosticCollector::recordWorkerCall(const QString& stage, qint64 inputBytes, qint64 outputBytes,
                                              OcrStopwatch& stopwatch) {
  if (!enabled_) return;
  evidence_.recordWorkerCall(stage, inputBytes, outputBytes);
  recordStage((stage + "_worker_call_ms").toUtf8().constData(), stopwatch);
}

QString ocrCropSha256(const QImage& crop) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  crop.save(&buffer, "PNG");
  return common::sha256Hex(png);
}

void OcrDiagnosticCollector::recordCrop(const QImage& crop) {
  if (!enabled_) return;
  recordCropHash(ocrCropSha256(crop), crop.width(), crop.height());
}

void OcrDiagnosticCollector::recordCropHash(QString sha256, int width, int height) {
  if (!enabled_) return;
  cropHashes_.push_back(sha256.toStdString());
  cropSizes_.push_back({width, height});
}

void OcrDiagnosticCollector::recordCompactFallback(const QString& reason) {
  if (enabled_) evidence_.compactFallbackReasons.append(reason);
}

void OcrDiagnosticCollector::recordCompactOutput(qint64 compactBytes, qint64 legacyEquivalentBytes) {
  if (enabled_) evidence_.recordCompactOutput(compactBytes, legacyEquivalentBytes);
}

void OcrDiagnosticCollector::recordBatch(const std::vector<QSize>& cropSizes, int width,
                                         const std::vector<qint64>& inputShape) {
  if (!enabled_) return;
  common::Json sizes = common::Json::array();
  for (const QSize& size : cropSizes) sizes.push_back({size.width(), size.height()});
  evidence_.recBatchCropSizes.push_back(std::move(sizes));
  evidence_.recBatchWidths.push_back(width);
  evidence_.recBatchInputShapes.push_back(shapeJson(inputShape));
}

void OcrDiagnosticCollector::recordRecInputShape(const std::vector<qint64>& shape) {
  if (enabled_) recInputShapes_.push_back(shapeJson(shape));
}

void OcrDiagnosticCollector::recordRecOutput(const std::vector<qint64>& shape, const OcrTensorStats& stats) {
  if (!enabled_) return;
  recOutputShapes_.push_back(shapeJson(shape));
  recStats_.push_back(statsJson(stats));
}

void OcrDiagnosticCollector::recordDecoded(const QString& text, double confidence) {
  if (!enabled_) return;
  decodedTexts_.push_back(text.toStdString());
  confidences_.push_back(confidence);
}

void OcrDiagnosticCollector::recordPipelineTotal(OcrStopwatch& stopwatch) {
  if (!enabled_ || !stopwatch) return;
  stageTimings_["pipeline_total_ms"] = elapsedMs(*stopwatch);
}

OcrRunTrace OcrDiagnosticCollector::buildTrace(const TraceInputs& in) const {
  if (!enabled_) throw std::logic_error("OCR diagnostic trace requested while collector disabled");
  common::Json boxes = common::Json::array();
  for (const auto& box : in.boxes) {
    common::Json corners = common::Json::array();
    for (const auto& p : box.points) corners.push_back({p.x, p.y});
    boxes.push_back(std::move(corners));
  }
  common::Json reasons = common::Json::array();
  for (const auto& reason : evidence_.compactFallbackReasons) reasons.push_back(reason.toStdString());
  common::Json counts = common::Json::object();
  for (const char* key : {"det", "cls", "rec", "worker"}) counts[key] = evidence_.stageCallCounts.value(key, std::int64_t{0});
  return {common::Json{
      {"requestId", in.context.requestId.toStdString()},
      {"inputSha256", in.context.inputSha256.toStdString()},
      {"pipelineId", in.context.pipelineId.toStdString()},
      {"modelVersion", in.context.modelVersion.toStdString()},
      {"detInputShape", shapeJson(in.detInputShape)},
      {"detOutputShape", shapeJson(in.detOutputShape)},
      {"detStats", statsJson(in.detStats)},
      {"detBoxCount", static_cast<qint64>(in.boxes.size())},
      {"detScaleX", in.scaleX},
      {"detScaleY", in.scaleY},
      {"detBoxes", std::move(boxes)},
      {"recInputShapes", recInputShapes_},
      {"recOutputShapes", recOutputShapes_},
      {"recStats", recStats_},
      {"cropSha256s", cropHashes_},
      {"cropSizes", cropSizes_},
      {"decodedTexts", decodedTexts_},
      {"confidences", confidences_},
      {"modelLoadMs", in.modelLoadMs},
      {"stageTimingsMs", stageTimings_},
      {"stageCallCounts", std::move(counts)},
      {"recBatchCropSizes", evidence_.recBatchCropSizes},
      {"recBatchWidths", evidence_.recBatchWidths},
      {"recBatchInputShapes", evidence_.recBatchInputShapes},
      {"tensorInputBytes", evidence_.tensorInputBytes},
      {"tensorOutputBytes", evidence_.tensorOutputBytes},
      {"joinedText", in.joinedText.toStdString()},
      {"compactUsed", evidence_.compactUsed},
      {"legacyEquivalentOutputBytes", evidence_.legacyEquivalentOutputBytes},
      {"compactOutputBytes", evidence_.compactOutputBytes},
      {"compactPostprocessMs", evidence_.compactPostprocessMs},
      {"compactEncodeMs", evidence_.compactEncodeMs},
      {"compactFallbackReasons", std::move(reasons)},
  }};
}

}  // namespace app
