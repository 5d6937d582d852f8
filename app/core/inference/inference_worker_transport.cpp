#include "app/core/inference/inference_worker_transport.h"

#include <QProcess>

namespace app {

template <class Emit>
void ProcessInferenceWorkerTransport::LineSplitter::feed(const QByteArray& bytes, Emit emitLine) {
  for (const char byte : bytes) {
    if (byte == '\n' && afterCarriageReturn) {
      afterCarriageReturn = false;
      continue;
    }
    afterCarriageReturn = byte == '\r';
    if (byte == '\n' || byte == '\r') {
      emitLine(std::exchange(pending, {}));
    } else {
      pending.append(byte);
    }
  }
}

ProcessInferenceWorkerTransport::ProcessInferenceWorkerTransport(const QString& program, QObject* parent)
    : InferenceWorkerTransport(parent), process_(new QProcess(this)) {
  process_->setProgram(program);
  process_->setArguments({});
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    stdout_.feed(process_->readAllStandardOutput(), [this](const QByteArray& line) { emit stdoutLine(line); });
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this] {
    stderr_.feed(process_->readAllStandardError(), [this](const QByteArray& line) { emit stderrLine(line); });
  });
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) { exit_.complete(code); });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    emit startFailed(
        QStringLiteral("Cannot start the inference worker %1: %2").arg(process_->program(), process_->errorString()));
    // A process that never ran still ends, so whoever waits for its exit is released.
    exit_.complete(-1);
  });
  // Signals are connected before the start so a start failure cannot be missed.
  QMetaObject::invokeMethod(this, [this] { process_->start(QIODevice::ReadWrite); }, Qt::QueuedConnection);
}

ProcessInferenceWorkerTransport::~ProcessInferenceWorkerTransport() {
  process_->disconnect(this);
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

bool ProcessInferenceWorkerTransport::writeLine(const QByteArray& line) {
  if (process_->state() != QProcess::Running) return false;
  QByteArray bytes = line;
  if (!bytes.endsWith('\n')) bytes.append('\n');
  return process_->write(bytes) == bytes.size();
}

void ProcessInferenceWorkerTransport::kill() {
  if (process_->state() != QProcess::NotRunning) process_->kill();
}

std::optional<qint64> ProcessInferenceWorkerTransport::pid() const {
  const qint64 id = process_->processId();
  if (id <= 0) return std::nullopt;
  return id;
}

}  // namespace app
