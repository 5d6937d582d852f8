#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QImage>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/ocr/local/native_tensor_runner.h"
#include "app/core/ocr/local/ocr_ctc.h"
#include "app/core/ocr/local/ocr_diagnostics.h"
#include "app/core/ocr/local/ocr_line.h"
#include "app/core/ocr/local/ocr_pipeline_settings.h"
#include "app/core/ocr/local/ocr_request_context.h"

namespace app {

// One local OCR model: detection, orientation and recognition over the runner's sessions. Holds
// no per-request state, so runs on one pipeline may interleave at their awaits.
class OcrPipeline {
 public:
  OcrPipeline(std::shared_ptr<NativeTensorRunner> runner, OcrPipelineSpec spec, QStringList dictionary);

  // det.onnx, cls.onnx and rec.onnx, in that order, each checked against its contract.
  QCoro::Task<void> load();
  // `image` in any format (alpha ignored). A trace context turns diagnostics on; the trace goes to
  // `onTrace` before the result is returned.
  QCoro::Task<OcrResult> recognize(QImage image, const OcrRequestContext* context,
                                   std::optional<OcrTraceContext> trace = std::nullopt,
                                   std::function<void(OcrRunTrace)> onTrace = {});
  QCoro::Task<void> cancelRequest(QString requestId);

  const std::shared_ptr<NativeTensorRunner>& runner() const { return runner_; }
  const QStringList& dictionary() const { return dictionary_; }
  double modelLoadMs() const { return modelLoadMs_; }

 private:
  struct RecCrop;
  struct RecBatch;
  using RecOutput = std::variant<OcrTensor, OcrRecCompactTensor>;
  // One crop per box big enough, in the boxes' order; after them, for each crop turned a quarter
  // (a tall box), the warp as it stands on screen, whose `line` is its crop's index.
  QCoro::Task<std::vector<RecCrop>> recCrops(const QImage& image, const std::vector<OcrTextBox>& boxes,
                                             OcrDiagnosticCollector& diagnostics);
  // The crops read in batches of similar width; each crop's line, if any, at the crop's index.
  QCoro::Task<std::vector<std::optional<OcrLine>>> readCrops(const std::vector<RecCrop>& crops,
                                                             OcrDiagnosticCollector& diagnostics,
                                                             const OcrRequestContext* context);
  // Per image, whether the classifier takes it for upside down.
  QCoro::Task<std::vector<bool>> turnedByClassifier(const std::vector<const QImage*>& images,
                                                    OcrDiagnosticCollector& diagnostics,
                                                    const OcrRequestContext* context);
  // One classifier run over `count` crops.
  QCoro::Task<OcrTensor> clsRun(const std::vector<float>& input, std::size_t count,
                                OcrDiagnosticCollector& diagnostics, const OcrRequestContext* context);
  // One recogniser run over a batch of crops `width` wide: the compact output where the route gives it.
  QCoro::Task<RecOutput> recRun(const std::vector<float>& input, int width, OcrDiagnosticCollector& diagnostics,
                                const OcrRequestContext* context);
  // Puts each crop's line, if any, at the crop's index in `lines`.
  void decodeRecBatch(const RecBatch& batch, const RecOutput& output, OcrDiagnosticCollector& diagnostics,
                      std::vector<std::optional<OcrLine>>& lines) const;

  std::shared_ptr<NativeTensorRunner> runner_;
  OcrPipelineSpec spec_;
  QStringList dictionary_;
  double modelLoadMs_ = 0;
};

// One tile of a detector input: the tile itself and the part of the map it supplies (the cut
// between two tiles lies in the middle of their overlap).
struct OcrDetTile {
  int x, y, width, height;
  int ownedLeft, ownedTop, ownedRight, ownedBottom;
};
// The whole input as one tile when no side exceeds 2048; else overlapping tiles of at most 2048
// (sides multiples of 32) that cover it.
std::vector<OcrDetTile> ocrDetTiles(int width, int height);

// Groups recognition widths (reading order kept) into batches of at most 8 whose widths differ
// by at most the factor 1.35; gives the index ranges [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> ocrRecBatchRanges(const std::vector<int>& widths);
// The same over the widths in ascending order (ties in reading order), so that crops of similar
// width share a run wherever they stand; gives each batch's indices into `widths`.
std::vector<std::vector<std::size_t>> ocrRecBatchesByWidth(const std::vector<int>& widths);

// Decodes crop `index` of a batch of `crops` crops; OcrModelContractFailure on a shape that does
// not fit the batch or the dictionary.
OcrDecoded decodeOcrRecFull(const OcrTensor& output, std::size_t index, std::size_t crops,
                            const QStringList& dictionary);
OcrDecoded decodeOcrRecCompact(const OcrRecCompactTensor& output, std::size_t index, std::size_t crops,
                               const QStringList& dictionary);

}  // namespace app
