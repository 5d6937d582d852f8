#include "app/core/inference/inference_worker_transport.h"

#include <algorithm>
#include <cstring>

namespace app {

template <class Emit>
void ProcessInferenceWorkerTransport::LineSplitter::feed(QIODevice& device, Emit emitLine) {
  const qint64 available = device.bytesAvailable();
  if (available <= 0) return;
  const qsizetype start = buffer.size();
  buffer.resize(start + available);
  const qint64 got = device.read(buffer.data() + start, available);
  buffer.resize(start + std::max<qint64>(got, 0));

  const char* data = buffer.constData();
  const qsizetype size = buffer.size();
  qsizetype lineStart = 0;
  qsizetype at = scanned;
  while (at < size) {
    if (afterCarriageReturn) {
      afterCarriageReturn = false;
      if (data[at] == '\n') {
        lineStart = ++at;
        continue;
      }
    }
    const auto* lf = static_cast<const char*>(std::memchr(data + at, '\n', static_cast<std::size_t>(size - at)));
    const auto* cr = static_cast<const char*>(
        std::memchr(data + at, '\r', static_cast<std::size_t>((lf ? lf : data + size) - (data + at))));
    const char* end = cr ? cr : lf;
    if (end == nullptr) break;
    afterCarriageReturn = *end == '\r';
    const qsizetype length = end - data - lineStart;
    at = end - data + 1;
    const bool lastInBuffer = at == size || (afterCarriageReturn && at + 1 == size && data[at] == '\n');
    if (lineStart == 0 && lastInBuffer) {
      // The common case of a whole reply: hand the buffer itself over instead of a copy, and take
      // its pages back for the next reply unless a receiver kept the line.
      QByteArray line = std::exchange(buffer, {});
      line.truncate(length);
      afterCarriageReturn = afterCarriageReturn && at == size;
      scanned = 0;
      emitLine(line);
      if (line.isDetached() && buffer.isEmpty()) {
        line.resize(0);  // keeps the allocation
        buffer = std::move(line);
      }
      return;
    }
    emitLine(QByteArray(data + lineStart, length));
    lineStart = at;
  }
  buffer.remove(0, lineStart);
  scanned = buffer.size();
}

template <class Emit>
void ProcessInferenceWorkerTransport::read(QProcess::ProcessChannel channel, LineSplitter& splitter, Emit emitLine) {
  const auto previous = process_->readChannel();
  process_->setReadChannel(channel);
  splitter.feed(*process_, emitLine);
  process_->setReadChannel(previous);
}

ProcessInferenceWorkerTransport::ProcessInferenceWorkerTransport(const QString& program, QObject* parent)
    : InferenceWorkerTransport(parent), process_(new QProcess(this)) {
  process_->setProgram(program);
  process_->setArguments({});
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    read(QProcess::StandardOutput, stdout_, [this](const QByteArray& line) { emit stdoutLine(line); });
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this] {
    read(QProcess::StandardError, stderr_, [this](const QByteArray& line) { emit stderrLine(line); });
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
  if (process_->state() == QProcess::NotRunning) return;
  // A QProcess destroyed while its child runs waits for it on the calling thread. Killed and
  // handed to the event loop instead, it is reaped and deleted once the child is gone.
  process_->setParent(nullptr);
  QObject::connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
  process_->kill();
}

bool ProcessInferenceWorkerTransport::writeLine(const QByteArray& line) {
  if (process_->state() != QProcess::Running) return false;
  // Lines from encodeRunLine end in their line feed already: written as they are, not copied.
  if (line.endsWith('\n')) return process_->write(line) == line.size();
  return process_->write(line) == line.size() && process_->write("\n", 1) == 1;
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
