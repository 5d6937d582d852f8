#pragma once

#include <chrono>
#include <map>
#include <memory>

#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace app {

class HistoryService;
class OcrInferenceService;

// Works off the history's OCR queue with the small local model: every 5 s it claims pending
// records one at a time and stores their text, returns them to the queue, or marks them failed.
// Pauses once the model turns out to be missing, until `resume` says a model was installed.
class BackgroundOcrWorker {
 public:
  struct Options {
    std::chrono::milliseconds interval{5000};
    int attemptsBeforeFailure = 3;  // recognitions that end in an error, per record
  };

  BackgroundOcrWorker(HistoryService& history, OcrInferenceService& ocr, Options options);
  BackgroundOcrWorker(HistoryService& history, OcrInferenceService& ocr)
      : BackgroundOcrWorker(history, ocr, Options{}) {}

  // Starts the periodic timer once; there is no stop.
  void start();
  // After an install: ends a pause and starts a pass at once (nothing while not paused).
  void resume();
  bool paused() const { return paused_; }
  bool busy() const { return busy_; }

 private:
  void tick();
  QCoro::Task<void> pass();
  QCoro::Task<void> process(QString recordId);

  HistoryService& history_;
  OcrInferenceService& ocr_;
  Options options_;
  std::unique_ptr<QTimer> timer_;
  bool busy_ = false;
  bool paused_ = false;
  std::map<QString, int> errors_;  // record id -> recognitions that ended in an error
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~BackgroundOcrWorker() { *alive_ = false; }
};

}  // namespace app
