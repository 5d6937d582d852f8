#include "app/core/ocr/local/background_ocr_worker.h"

#include "app/core/history/history_service.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "common/log.h"

namespace app {

BackgroundOcrWorker::BackgroundOcrWorker(HistoryService& history, OcrInferenceService& ocr, Options options)
    : history_(history), ocr_(ocr), options_(options) {}

void BackgroundOcrWorker::start() {
  if (timer_) return;
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
  timer_->start(options_.interval);
}

void BackgroundOcrWorker::resume() {
  if (!paused_) return;
  paused_ = false;
  if (timer_) tick();
}

void BackgroundOcrWorker::tick() {
  if (busy_ || paused_) return;
  busy_ = true;
  pass();  // detached; it clears busy when it ends
}

QCoro::Task<void> BackgroundOcrWorker::pass() {
  const auto alive = alive_;
  try {
    while (true) {
      const auto record = co_await history_.claimPendingOcr();
      if (!*alive) co_return;
      if (!record) break;
      co_await process(record->id);
      if (!*alive) co_return;
      if (paused_) break;
    }
  } catch (const std::exception& error) {
    // The records involved keep their state and lease; the lease rule brings them back.
    if (*alive) common::debugLog("ocr", QStringLiteral("background OCR pass ended: ") + QString::fromUtf8(error.what()));
  }
  if (*alive) busy_ = false;
}

QCoro::Task<void> BackgroundOcrWorker::process(QString recordId) {
  const auto record = co_await history_.findRecord(recordId);
  const auto path = record ? history_.originalAssetPath(*record) : std::nullopt;
  if (!path) {
    co_await history_.failOcr(recordId);
    co_return;
  }
  std::optional<OcrRecognizeOutcome> outcome;
  bool errored = false;
  // Named first: braced lists inside a co_await expression trip GCC 12.
  OcrRecognizeRequest request{.imagePath = *path, .pipelineId = QStringLiteral("ocr/ppocrv6-small")};
  try {
    outcome = co_await ocr_.recognize(std::move(request));
  } catch (const std::exception& error) {
    errored = true;
    common::debugLog("ocr", "background OCR of " + recordId + " failed: " + QString::fromUtf8(error.what()));
  }
  if (errored) {
    // Left "processing": the lease brings it back later, until it has failed often enough.
    if (++errors_[recordId] >= options_.attemptsBeforeFailure) {
      errors_.erase(recordId);
      co_await history_.failOcr(recordId);
    }
    co_return;
  }
  errors_.erase(recordId);
  if (*outcome) {
    const QString recognised = (*outcome)->result.text.trimmed();
    co_await history_.completeOcr(recordId, recognised);
  } else if (outcome->error().code == QLatin1String("modelMissing")) {
    paused_ = true;
    co_await history_.releaseOcr(recordId);
  } else {
    co_await history_.failOcr(recordId);
  }
}

}  // namespace app
