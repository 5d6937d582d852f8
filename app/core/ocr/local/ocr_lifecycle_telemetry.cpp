#include "app/core/ocr/local/ocr_lifecycle_telemetry.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/inference/inference_resource_coordinator.h"
#include "common/json.h"

namespace app {

namespace {

const QString kLogName = QStringLiteral("ocr-lifecycle.jsonl");

void appendLine(const QString& folder, const QByteArray& line) {
  if (!QDir().mkpath(folder)) return;
  const QString path = QDir(folder).filePath(kLogName);
  if (QFileInfo(path).size() + line.size() > kOcrLifecycleLogLimitBytes) {
    QFile::remove(path + ".1");
    QFile::rename(path, path + ".1");
  }
  QFile file(path);
  if (!file.open(QIODevice::Append)) return;  // a lost line; the next one tries again
  file.write(line);
  file.flush();
}

}  // namespace

QString ocrTelemetryTimestamp(qint64 wallMicros) {
  const auto time = QDateTime::fromMSecsSinceEpoch(wallMicros / 1000, Qt::UTC);
  QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (const qint64 micros = wallMicros % 1000) text += QString::number(micros).rightJustified(3, '0');
  return text + 'Z';
}

OcrLifecycleTelemetry::OcrLifecycleTelemetry(Sources sources) : sources_(std::move(sources)) {
  writer_.setMaxThreadCount(1);  // one writer keeps the recording order
}

OcrLifecycleTelemetry::~OcrLifecycleTelemetry() { writer_.waitForDone(); }

void OcrLifecycleTelemetry::configure(const QString& folder) { folder_ = folder; }

QString OcrLifecycleTelemetry::logPath() const { return folder_ ? QDir(*folder_).filePath(kLogName) : QString(); }

void OcrLifecycleTelemetry::record(qint64 deadlineMs, const QString& event, const QString& modelId,
                                   const QString& requestId, const QString& stage,
                                   const std::optional<QString>& errorCode) {
  const QString id = requestId.trimmed();
  if (id.isEmpty() || !folder_) return;
  const qint64 now = sources_.clock->monotonicMicros();
  const qint64 started = started_.try_emplace(id, now).first->second;
  const qint64 elapsedMs = (now - started) / 1000;
  const bool idle = !sources_.coordinator || sources_.coordinator->isIdle();
  const auto pid = sources_.workerPid ? sources_.workerPid() : std::nullopt;
  const common::Json record{
      {"timestamp", ocrTelemetryTimestamp(sources_.clock->wallMicros()).toStdString()},
      {"requestId", requestId.toStdString()},
      {"stage", stage.toStdString()},
      {"event", event.toStdString()},
      {"elapsedMs", elapsedMs},
      {"coordinatorState", idle ? "idle" : "busy"},
      {"queueDepth", sources_.coordinator ? sources_.coordinator->waitingCount() : 0},
      {"workerPid", pid ? common::Json(*pid) : common::Json()},
      {"hostState", "main_engine"},
      {"modelId", modelId.toStdString()},
      {"deadlineMs", deadlineMs},
      {"remainingDeadlineMs", std::clamp(deadlineMs - elapsedMs, qint64{0}, deadlineMs)},
      {"cancellationReason", nullptr},
      {"errorCode", errorCode ? common::Json(errorCode->toStdString()) : common::Json()},
  };
  if (event == QLatin1String("request_terminal")) started_.erase(id);
  const QByteArray line = QByteArray::fromStdString(common::writeJson(record)) + '\n';
  writer_.start([folder = *folder_, line] { appendLine(folder, line); });
}

QCoro::Task<void> OcrLifecycleTelemetry::flushed() { co_await QtConcurrent::run(&writer_, [] {}); }

}  // namespace app
