#include "app/core/ocr/local/ocr_pipeline.h"

#include <cmath>
#include <numeric>
#include <variant>

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/inference/ocr_rec_compact_tensor.h"
#include "app/core/ocr/local/ocr_crop.h"
#include "app/core/ocr/local/ocr_ctc.h"
#include "app/core/ocr/local/ocr_image_ops.h"
#include "app/core/ocr/local/ocr_overlapped_runs.h"
#include "app/core/ocr/local/ocr_reading_order.h"
#include "app/core/ocr/local/ocr_script_spaces.h"
#include "app/core/ocr/local/ocr_underscore_runs.h"

namespace app {

namespace {

constexpr int kRecHeight = 48;
constexpr int kRecMinWidth = 8;
constexpr int kRecMaxWidth = 2048;
constexpr std::size_t kRecBatchSize = 8;
constexpr double kRecBatchWidthRatio = 1.35;
constexpr double kClsThreshold = 0.9;
constexpr std::size_t kClsBatchSize = 16;
// Detector inputs larger than this on a side run in overlapping tiles.
constexpr int kDetTileSide = 2048;
constexpr int kDetTileOverlap = 128;
// Lines the recogniser is less sure of than this are bullets, icons and window buttons, as the
// models' reference pipeline drops them.
constexpr double kMinLineConfidence = 0.5;

// Screens are upright, and a lone "}" or "6" reads as surely upside down ("{", "9"): a turned
// crop's reading stands only when it is this much surer than the crop's reading as it stands.
constexpr double kTurnMargin = 0.05;

qint64 floatBytes(std::size_t count) { return static_cast<qint64>(count * sizeof(float)); }

void requireCancelledNot(const OcrRequestContext* context) {
  if (currentOcrRequestIsCancelled(context)) throw OcrRequestCancelled();
}

void validateDetTensor(const OcrTensor& output, int width, int height, int channels) {
  const auto& s = output.shape;
  if (s.size() != 4 || s[0] != 1)
    throw OcrModelContractFailure("det output shape=" + bracketList(s) + " expected [1,C,H,W]");
  if (s[1] != 1)
    throw OcrModelContractFailure("det output channels=" + QString::number(s[1]) + " expected " +
                                  QString::number(channels));
  if (s[2] != height || s[3] != width)
    throw OcrModelContractFailure("det output shape=" + bracketList(s) + " does not match input [1,3," +
                                  QString::number(height) + "," + QString::number(width) + "]");
  if (output.data.size() < static_cast<std::size_t>(s[1] * s[2] * s[3]))
    throw OcrModelContractFailure(QStringLiteral("det output data length mismatches shape"));
}

// Pixel work runs on the thread pool. Results come back through the caller's variables: GCC 12
// destroys values returned through co_await of a future twice.
template <class F>
QFuture<void> offThread(F&& work) {
  return QtConcurrent::run(std::forward<F>(work));
}

// Runs work(i) for i in [0, count) over the global thread pool; from a pool thread, as in offThread.
template <class F>
void forEachIndex(std::size_t count, F&& work) {
  std::vector<std::size_t> indices(count);
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  QtConcurrent::blockingMap(indices, std::forward<F>(work));
}

}  // namespace

struct OcrPipeline::RecCrop {
  OcrTextBox box;
  QImage image;
  int width = 0;
  int rotationDegrees = 0;
  std::size_t line = 0;  // the box's index: a box whose crop was turned has a second crop as it stands
};

struct OcrPipeline::RecBatch {
  std::vector<std::size_t> indices;  // into the run's crops, which are in reading order
  std::vector<const RecCrop*> crops;
  int width = 0;
};

OcrPipeline::OcrPipeline(std::shared_ptr<NativeTensorRunner> runner, OcrPipelineSpec spec, QStringList dictionary)
    : runner_(std::move(runner)), spec_(std::move(spec)), dictionary_(std::move(dictionary)) {}

QCoro::Task<void> OcrPipeline::load() {
  if (dictionary_.isEmpty()) throw OcrModelContractFailure(QStringLiteral("empty OCR dictionary"));
  QElapsedTimer timer;
  timer.start();
  for (const auto* contract : {&OcrModelContract::detector(), &OcrModelContract::classifier(),
                               &OcrModelContract::recognizer()})
    co_await runner_->load(*contract);
  modelLoadMs_ = elapsedMs(timer);
}

QCoro::Task<void> OcrPipeline::cancelRequest(QString requestId) { co_await runner_->cancelRequest(requestId); }

namespace {

// Tiles along one side of `length`: starts, tile length, and the cut between neighbours in the
// middle of their overlap.
struct TileSpan {
  int start, length, ownedBegin, ownedEnd;
};

std::vector<TileSpan> tileSpans(int length) {
  if (length <= kDetTileSide) return {{0, length, 0, length}};
  const int count = (length - kDetTileOverlap + kDetTileSide - kDetTileOverlap - 1) / (kDetTileSide - kDetTileOverlap);
  const int tile = ((length + (count - 1) * kDetTileOverlap + count - 1) / count + 31) / 32 * 32;
  std::vector<TileSpan> spans;
  for (int i = 0; i < count; ++i) {
    const int start = static_cast<int>(std::lround(static_cast<double>(i) * (length - tile) / (count - 1)));
    spans.push_back({start, tile, 0, length});
  }
  for (int i = 0; i + 1 < count; ++i) {
    const int cut = (spans[i + 1].start + spans[i].start + tile) / 2;
    spans[i].ownedEnd = cut;
    spans[i + 1].ownedBegin = cut;
  }
  return spans;
}

}  // namespace

std::vector<OcrDetTile> ocrDetTiles(int width, int height) {
  std::vector<OcrDetTile> tiles;
  for (const auto& row : tileSpans(height))
    for (const auto& column : tileSpans(width))
      tiles.push_back({column.start, row.start, column.length, row.length, column.ownedBegin, row.ownedBegin,
                       column.ownedEnd, row.ownedEnd});
  return tiles;
}

std::vector<std::pair<std::size_t, std::size_t>> ocrRecBatchRanges(const std::vector<int>& widths) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t begin = 0;
  while (begin < widths.size()) {
    int low = widths[begin], high = widths[begin];
    std::size_t end = begin + 1;
    while (end < widths.size() && end - begin < kRecBatchSize) {
      const int nextHigh = std::max(high, widths[end]), nextLow = std::min(low, widths[end]);
      if (static_cast<double>(nextHigh) / nextLow > kRecBatchWidthRatio) break;
      high = nextHigh;
      low = nextLow;
      ++end;
    }
    ranges.emplace_back(begin, end);
    begin = end;
  }
  return ranges;
}

std::vector<std::vector<std::size_t>> ocrRecBatchesByWidth(const std::vector<int>& widths) {
  std::vector<std::size_t> order(widths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return widths[a] < widths[b]; });
  std::vector<int> sorted;
  for (const std::size_t i : order) sorted.push_back(widths[i]);
  std::vector<std::vector<std::size_t>> batches;
  for (const auto& [begin, end] : ocrRecBatchRanges(sorted)) batches.emplace_back(order.begin() + begin, order.begin() + end);
  return batches;
}

OcrDecoded decodeOcrRecCompact(const OcrRecCompactTensor& output, std::size_t index, std::size_t crops,
                               const QStringList& dictionary) {
  const qint64 classes = dictionary.size() + 1;
  if (output.shape.size() != 3 || output.batch != static_cast<qint64>(crops) ||
      static_cast<qint64>(index) >= output.batch || output.steps <= 0 || output.classes != classes)
    throw OcrModelContractFailure("compact rec output shape=" + bracketList(output.shape) +
                                  " is incompatible with batch=" + QString::number(crops) +
                                  " dictionary=" + QString::number(dictionary.size()));
  return ctcGreedyDecodeCompact(output.indices, output.probabilities, static_cast<int>(output.classes), dictionary,
                                static_cast<qint64>(index) * output.steps, static_cast<int>(output.steps));
}

OcrDecoded decodeOcrRecFull(const OcrTensor& output, std::size_t index, std::size_t crops,
                            const QStringList& dictionary) {
  const auto& s = output.shape;
  if (s.size() != 3) throw OcrModelContractFailure("rec output shape=" + bracketList(s) + " expected [batch,steps,classes]");
  if (s[2] != dictionary.size() + 1)
    throw OcrModelContractFailure("rec classes=" + QString::number(s[2]) +
                                  ", dictionary=" + QString::number(dictionary.size()));
  if (static_cast<qint64>(index) >= s[0])
    throw OcrModelContractFailure("rec batch=" + QString::number(s[0]) + " smaller than crops=" + QString::number(crops));
  return ctcGreedyDecode(output.data, static_cast<int>(s[2]), dictionary, index * s[1] * s[2],
                         static_cast<int>(s[1]));
}

namespace {

int recWidthOf(const QImage& crop) {
  return std::clamp(static_cast<int>(std::ceil(static_cast<double>(crop.width()) / crop.height() * kRecHeight)),
                    kRecMinWidth, kRecMaxWidth);
}

}  // namespace

QCoro::Task<std::vector<OcrPipeline::RecCrop>> OcrPipeline::recCrops(const QImage& image,
                                                                     const std::vector<OcrTextBox>& boxes,
                                                                     OcrDiagnosticCollector& diagnostics) {
  struct Cut {
    OcrTextBox box;
    QImage crop;
    QImage onScreen;  // the warp unturned, when `crop` lies on its side
    QString sha256;
    double hashMs = 0;
  };
  const bool diagnostic = diagnostics.enabled();
  // Cutting and hashing are pixel work: one trip off the event loop, the boxes shared out.
  auto cutting = diagnostics.startStage();
  std::vector<Cut> cuts;
  co_await offThread([&out = cuts, &image, &boxes, diagnostic] {
    std::vector<Cut> all(boxes.size());
    forEachIndex(boxes.size(), [&](std::size_t i) {
      Cut& cut = all[i];
      cut.box = boxes[i];
      QImage warped = ocrWarpBox(image, boxes[i]);
      if (ocrWarpIsTall(warped)) {
        cut.crop = rotate90Clockwise(warped);
        cut.onScreen = std::move(warped);
      } else {
        cut.crop = std::move(warped);
      }
      if (!diagnostic || cut.crop.width() < 4 || cut.crop.height() < 4) return;
      QElapsedTimer timer;
      timer.start();
      cut.sha256 = ocrCropSha256(cut.crop);
      cut.hashMs = elapsedMs(timer);
    });
    for (auto& cut : all)
      if (cut.crop.width() >= 4 && cut.crop.height() >= 4) out.push_back(std::move(cut));
  });
  // The whole trip, hashing included: "crop_prepare_ms" is the hashing's share.
  diagnostics.recordStage("crop_cut_ms", cutting);
  std::vector<RecCrop> crops, asOnScreen;
  for (auto& cut : cuts) {
    if (diagnostic) {
      diagnostics.recordCropHash(cut.sha256, cut.crop.width(), cut.crop.height());
      diagnostics.addStageMs("crop_prepare_ms", cut.hashMs);
    }
    const std::size_t line = crops.size();
    if (!cut.onScreen.isNull()) {
      const int width = recWidthOf(cut.onScreen);
      asOnScreen.push_back({cut.box, std::move(cut.onScreen), width, 0, line});
    }
    const int width = recWidthOf(cut.crop);
    crops.push_back({cut.box, std::move(cut.crop), width, 0, line});
  }
  for (auto& crop : asOnScreen) crops.push_back(std::move(crop));
  co_return crops;
}

QCoro::Task<std::vector<bool>> OcrPipeline::turnedByClassifier(const std::vector<const QImage*>& images,
                                                               OcrDiagnosticCollector& diagnostics,
                                                               const OcrRequestContext* context) {
  // The classifier's input has one size for every crop: several crops share a run.
  const int clsWidth = spec_.clsWidth, clsHeight = spec_.clsHeight;
  const std::size_t perCrop = 3 * static_cast<std::size_t>(clsHeight) * clsWidth;
  const std::size_t runs = (images.size() + kClsBatchSize - 1) / kClsBatchSize;
  const auto countOf = [&images](std::size_t run) {
    return std::min(kClsBatchSize, images.size() - run * kClsBatchSize);
  };
  const OcrNormalisation normalisation{.bgr = spec_.bgrInput};
  std::vector<bool> turned(images.size(), false);
  co_await overlappedRuns<OcrTensor>(
      runs, diagnostics, "cls_preprocess_ms",
      [&images, &countOf, perCrop, clsWidth, clsHeight, normalisation](std::size_t run) {
        const std::size_t begin = run * kClsBatchSize, count = countOf(run);
        std::vector<float> input(count * perCrop);
        forEachIndex(count, [&](std::size_t i) {
          resizeToChwPadded(*images[begin + i], clsWidth, clsHeight, input.data() + i * perCrop, normalisation);
        });
        return input;
      },
      [&](std::size_t run, const std::vector<float>& input) {
        return clsRun(input, countOf(run), diagnostics, context);
      },
      [&](std::size_t run, OcrTensor output) {
        const std::size_t begin = run * kClsBatchSize, count = countOf(run);
        if (output.data.size() < 2 * count)
          throw OcrModelContractFailure("cls output shape=" + bracketList(output.shape) + " expected [" +
                                        QString::number(count) + ",2]");
        requireCancelledNot(context);
        for (std::size_t i = 0; i < count; ++i) {
          const float p0 = output.data[2 * i], p1 = output.data[2 * i + 1];
          turned[begin + i] = p1 > p0 && p1 > kClsThreshold;
        }
      });
  co_return turned;
}

QCoro::Task<std::vector<std::optional<OcrLine>>> OcrPipeline::readCrops(const std::vector<RecCrop>& crops,
                                                                         OcrDiagnosticCollector& diagnostics,
                                                                         const OcrRequestContext* context) {
  auto stage = diagnostics.startStage();
  std::vector<int> widths;
  for (const auto& crop : crops) widths.push_back(crop.width);
  std::vector<RecBatch> batches;
  for (auto& indices : ocrRecBatchesByWidth(widths)) {
    RecBatch batch;
    std::vector<QSize> cropSizes;
    for (const std::size_t i : indices) {
      batch.crops.push_back(&crops[i]);
      batch.width = std::max(batch.width, crops[i].width);
      cropSizes.push_back(crops[i].image.size());
    }
    diagnostics.recordBatch(cropSizes, batch.width,
                            {static_cast<qint64>(batch.crops.size()), 3, kRecHeight, batch.width});
    batch.indices = std::move(indices);
    batches.push_back(std::move(batch));
  }
  diagnostics.recordStage("rec_batch_prepare_ms", stage);

  std::vector<std::optional<OcrLine>> byCrop(crops.size());
  const OcrNormalisation recNormalisation{.bgr = spec_.bgrInput};
  co_await overlappedRuns<RecOutput>(
      batches.size(), diagnostics, "rec_preprocess_ms",
      [&batches, recNormalisation](std::size_t index) {
        const RecBatch& batch = batches[index];
        const std::size_t perCrop = 3 * static_cast<std::size_t>(kRecHeight) * batch.width;
        std::vector<float> input(batch.crops.size() * perCrop);
        forEachIndex(batch.crops.size(), [&](std::size_t i) {
          resizeToChw(batch.crops[i]->image, batch.width, kRecHeight, input.data() + i * perCrop, recNormalisation);
        });
        return input;
      },
      [&](std::size_t index, const std::vector<float>& input) {
        requireCancelledNot(context);
        return recRun(input, batches[index].width, diagnostics, context);
      },
      [&](std::size_t index, RecOutput output) {
        requireCancelledNot(context);
        decodeRecBatch(batches[index], output, diagnostics, byCrop);
      });
  co_return byCrop;
}

QCoro::Task<OcrTensor> OcrPipeline::clsRun(const std::vector<float>& input, std::size_t count,
                                           OcrDiagnosticCollector& diagnostics, const OcrRequestContext* context) {
  // Shapes are named first: braced lists inside a co_await expression trip GCC 12.
  const std::vector<qint64> shape{static_cast<qint64>(count), 3, spec_.clsHeight, spec_.clsWidth};
  auto call = diagnostics.startStage();
  auto output = co_await runner_->runWithDiagnostics(OcrModelContract::classifier().modelFile, input, shape,
                                                     diagnostics.enabled(), context);
  diagnostics.recordWorkerCall(QStringLiteral("cls"), floatBytes(input.size()), floatBytes(output.data.size()), call);
  co_return output;
}

QCoro::Task<OcrPipeline::RecOutput> OcrPipeline::recRun(const std::vector<float>& input, int width,
                                                        OcrDiagnosticCollector& diagnostics,
                                                        const OcrRequestContext* context) {
  const bool diagnostic = diagnostics.enabled();
  const std::size_t perCrop = 3 * static_cast<std::size_t>(kRecHeight) * width;
  const std::vector<qint64> shape{static_cast<qint64>(input.size() / perCrop), 3, kRecHeight, width};
  RecOutput output;
  auto call = diagnostics.startStage();
  std::optional<QString> fallbackReason;
  try {
    auto compact = co_await runner_->runRecCompactWithDiagnostics(input, shape, diagnostic, context);
    diagnostics.recordWorkerCall(QStringLiteral("rec"), floatBytes(input.size()), compact.compactOutputBytes, call);
    output = std::move(compact);
  } catch (const CompactOutputUnsupportedException& error) {
    fallbackReason = QString::fromUtf8(error.what());
  } catch (const CompactOutputProtocolException& error) {
    fallbackReason = QString::fromUtf8(error.what());
  }
  if (fallbackReason) {
    diagnostics.recordCompactFallback(*fallbackReason);
    call = diagnostics.startStage();
    auto full = co_await runner_->runWithDiagnostics(OcrModelContract::recognizer().modelFile, input, shape,
                                                     diagnostic, context);
    diagnostics.recordWorkerCall(QStringLiteral("rec"), floatBytes(input.size()), floatBytes(full.data.size()), call);
    output = std::move(full);
  }
  co_return output;
}

void OcrPipeline::decodeRecBatch(const RecBatch& batch, const RecOutput& output, OcrDiagnosticCollector& diagnostics,
                                 std::vector<std::optional<OcrLine>>& lines) const {
  const int width = batch.width;
  const std::size_t count = batch.crops.size();
  if (diagnostics.enabled()) {
    if (const auto* full = std::get_if<OcrTensor>(&output))
      diagnostics.recordRecOutput(full->shape, ocrTensorStats(full->data.data(), full->data.size()));
    else if (const auto* compact = std::get_if<OcrRecCompactTensor>(&output))
      diagnostics.recordCompactOutput(compact->compactOutputBytes, compact->legacyEquivalentOutputBytes);
  }
  auto decode = diagnostics.startStage();
  for (std::size_t i = 0; i < count; ++i) {
    diagnostics.recordRecInputShape({1, 3, kRecHeight, width});
    const auto decoded = std::holds_alternative<OcrTensor>(output)
                             ? decodeOcrRecFull(std::get<OcrTensor>(output), i, count, dictionary_)
                             : decodeOcrRecCompact(std::get<OcrRecCompactTensor>(output), i, count, dictionary_);
    if (decoded.text.isEmpty()) continue;
    diagnostics.recordDecoded(decoded.text, decoded.confidence);
    if (decoded.confidence < kMinLineConfidence) continue;
    const auto& crop = *batch.crops[i];
    const QString text = withSpacesBetweenScripts(withUnderscoreRuns(decoded), crop.image);
    lines[batch.indices[i]] = OcrLine{text, decoded.confidence, crop.rotationDegrees,
                                      {crop.box.left, crop.box.top, crop.box.right, crop.box.bottom}, crop.box.points};
  }
  diagnostics.recordStage("rec_decode_ms", decode);
}

QCoro::Task<OcrResult> OcrPipeline::recognize(QImage image, const OcrRequestContext* context,
                                              std::optional<OcrTraceContext> trace,
                                              std::function<void(OcrRunTrace)> onTrace) {
  OcrDiagnosticCollector diagnostics(trace.has_value());
  const bool diagnostic = diagnostics.enabled();
  QElapsedTimer run;
  run.start();
  OcrStopwatch total = diagnostics.startStage();

  const auto size = spec_.detInputSize(image.width(), image.height());
  const QImage rgb = toOcrRgb(image);
  image = QImage();  // a large screenshot is held once, converted
  const int detWidth = size.width, detHeight = size.height;
  const double scaleX = static_cast<double>(detWidth) / rgb.width();
  const double scaleY = static_cast<double>(detHeight) / rgb.height();
  const OcrNormalisation detNormalisation{spec_.detMean, spec_.detStd, spec_.bgrInput};
  const std::size_t mapSize = static_cast<std::size_t>(detWidth) * detHeight;
  // A large detector input runs in tiles, stitched into one map: the detector's working set
  // grows with its input, and a whole 4096 x 4096 input takes gigabytes.
  const auto tiles = ocrDetTiles(detWidth, detHeight);
  std::vector<float> map;
  for (const auto& tile : tiles) {
    auto stage = diagnostics.startStage();
    std::vector<float> input(3 * static_cast<std::size_t>(tile.width) * tile.height);
    const OcrWindow window{tile.x, tile.y, tile.width, tile.height};
    co_await offThread([&input, &rgb, detWidth, detHeight, &window, &detNormalisation] {
      resizeToChw(rgb, detWidth, detHeight, window, input.data(), detNormalisation);
    });
    diagnostics.recordStage("det_preprocess_ms", stage);
    const std::vector<qint64> tileShape{1, 3, tile.height, tile.width};
    auto call = diagnostics.startStage();
    auto output = co_await runner_->runWithDiagnostics(OcrModelContract::detector().modelFile, input, tileShape,
                                                       diagnostic, context);
    diagnostics.recordWorkerCall(QStringLiteral("det"), floatBytes(input.size()), floatBytes(output.data.size()),
                                 call);
    validateDetTensor(output, tile.width, tile.height, spec_.detOutputChannels);
    requireCancelledNot(context);
    if (tiles.size() == 1) {
      output.data.resize(mapSize);
      map = std::move(output.data);
      break;
    }
    if (map.empty()) map.assign(mapSize, 0.0f);
    for (int y = tile.ownedTop; y < tile.ownedBottom; ++y)
      std::copy(output.data.begin() + static_cast<std::ptrdiff_t>(y - tile.y) * tile.width + (tile.ownedLeft - tile.x),
                output.data.begin() + static_cast<std::ptrdiff_t>(y - tile.y) * tile.width + (tile.ownedRight - tile.x),
                map.begin() + static_cast<std::ptrdiff_t>(y) * detWidth + tile.ownedLeft);
  }
  const std::vector<qint64> detShape{1, 3, detHeight, detWidth};

  auto stage = diagnostics.startStage();
  std::optional<OcrTensorStats> detStats;
  if (diagnostic) detStats = ocrTensorStats(map.data(), mapSize);
  std::vector<OcrTextBox> boxes;
  co_await offThread([&boxes, &map, detWidth, detHeight, scaleX, scaleY, &rgb] {
    boxes = ocrDetectBoxes(detHeight, detWidth, map.data(), rgb.height(), rgb.width(), scaleX, scaleY);
  });
  map = {};
  diagnostics.recordStage("det_postprocess_ms", stage);

  auto recPipeline = diagnostics.startStage();
  // Every crop is read as it stands first. A screen's text is upright, and a reading surer than
  // 1 - kTurnMargin leaves a turned reading no room to win: only the other crops are classified, and
  // those the classifier takes for upside down are read turned too.
  const auto crops = co_await recCrops(rgb, boxes, diagnostics);
  auto byCrop = co_await readCrops(crops, diagnostics, context);
  std::size_t boxed = 0;
  while (boxed < crops.size() && crops[boxed].line == boxed) ++boxed;
  std::vector<std::size_t> unsure;
  std::vector<const QImage*> unsureImages;
  for (std::size_t i = 0; i < boxed; ++i)
    if (!byCrop[i] || byCrop[i]->confidence + kTurnMargin <= 1.0) {
      unsure.push_back(i);
      unsureImages.push_back(&crops[i].image);
    }
  std::vector<RecCrop> turnedCrops;
  if (!unsure.empty()) {
    const auto turned = co_await turnedByClassifier(unsureImages, diagnostics, context);
    for (std::size_t k = 0; k < unsure.size(); ++k) {
      if (!turned[k]) continue;
      const RecCrop& crop = crops[unsure[k]];
      QImage upright = rotate180(crop.image);
      const int width = recWidthOf(upright);
      turnedCrops.push_back({crop.box, std::move(upright), width, 180, crop.line});
    }
  }
  std::vector<std::optional<OcrLine>> turnedReadings;
  if (!turnedCrops.empty()) turnedReadings = co_await readCrops(turnedCrops, diagnostics, context);
  // A turn is a guess (a lone brace or digit is tall, and "}" upside down is "{"): the reading of
  // the crop as it stands on screen wins unless the turned one is kTurnMargin surer.
  std::vector<std::optional<OcrLine>> onScreen(boxed);
  for (std::size_t i = boxed; i < crops.size(); ++i) onScreen[crops[i].line] = std::move(byCrop[i]);
  std::vector<bool> tall(boxed, false);
  for (std::size_t i = boxed; i < crops.size(); ++i) tall[crops[i].line] = true;
  for (std::size_t k = 0; k < turnedCrops.size(); ++k) {
    const std::size_t line = turnedCrops[k].line;
    if (!tall[line]) onScreen[line] = std::move(byCrop[line]);
    byCrop[line] = std::move(turnedReadings[k]);
  }
  std::vector<OcrLine> lines;
  for (std::size_t i = 0; i < boxed; ++i) {
    auto& reading = byCrop[i];
    if (onScreen[i] && (!reading || onScreen[i]->confidence + kTurnMargin > reading->confidence))
      reading = std::move(onScreen[i]);
    if (reading) lines.push_back(std::move(*reading));
  }
  diagnostics.recordStage("rec_pipeline_ms", recPipeline);

  stage = diagnostics.startStage();
  auto blocks = ocrReadingBlocks(std::move(lines));
  QString text = joinOcrBlocks(blocks, &rgb);
  lines.clear();
  for (auto& block : blocks)
    for (auto& line : block) lines.push_back(std::move(line));
  diagnostics.recordStage("final_postprocess_ms", stage);
  diagnostics.recordPipelineTotal(total);
  const qint64 elapsed = run.elapsed();

  if (trace && onTrace)
    onTrace(diagnostics.buildTrace({*trace, boxes, scaleX, scaleY, modelLoadMs_, detShape,
                                    {1, 1, detHeight, detWidth},
                                    detStats.value_or(OcrTensorStats{}), text}));
  co_return OcrResult{std::move(lines), elapsed, std::move(text)};
}

}  // namespace app
