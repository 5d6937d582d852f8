#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "common/clock.h"

namespace app {

class InferenceResourceCoordinator;

inline constexpr qint64 kOcrTelemetryDeadlineMs = 120000;
inline constexpr qint64 kOcrLifecycleLogLimitBytes = 5LL << 20;

// Appends one JSON line per lifecycle event of a local OCR request to "ocr-lifecycle.jsonl" in
// the diagnostics folder; the file rotates to "ocr-lifecycle.jsonl.1" at 5 MiB. One per main
// engine. Writes happen in recording order on a single background thread and never fail a caller.
class OcrLifecycleTelemetry {
 public:
  struct Sources {
    InferenceResourceCoordinator* coordinator = nullptr;
    std::function<std::optional<qint64>()> workerPid;
    const common::Clock* clock = &common::systemClock();
  };

  explicit OcrLifecycleTelemetry(Sources sources);
  ~OcrLifecycleTelemetry();

  // Sets (or replaces) the diagnostics folder; nothing is written before.
  void configure(const QString& folder);
  void record(qint64 deadlineMs, const QString& event, const QString& modelId, const QString& requestId,
              const QString& stage, const std::optional<QString>& errorCode = std::nullopt);
  // Drops a request's clock without a terminal event (a request that ended with an error).
  void forget(const QString& requestId) { started_.erase(requestId.trimmed()); }
  // Completes once every line recorded so far has been written.
  QCoro::Task<void> flushed();

  QString logPath() const;
  std::size_t openClocks() const { return started_.size(); }

 private:
  Sources sources_;
  std::optional<QString> folder_;
  std::map<QString, qint64> started_;  // request id -> monotonic micros of its first event
  QThreadPool writer_;
};

// "2026-01-02T03:04:05.678Z", with microseconds when they are not zero.
QString ocrTelemetryTimestamp(qint64 wallMicros);

}  // namespace app
