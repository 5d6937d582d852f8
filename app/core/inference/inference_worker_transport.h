#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include "app/core/inference/completion.h"

namespace app {

// One worker process as the supervisor sees it: two line streams, a line writer, kill and exit.
class InferenceWorkerTransport : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~InferenceWorkerTransport() override = default;

  // Writes one line and a line feed (unless it ends in one) to the worker's standard input; false
  // when it cannot.
  virtual bool writeLine(const QByteArray& line) = 0;
  virtual void kill() = 0;
  virtual std::optional<qint64> pid() const = 0;
  // Settles with the exit code when the process ends (-1 when it could not be started).
  virtual Completion<int> exitCode() const = 0;

 signals:
  void stdoutLine(const QByteArray& line);
  void stderrLine(const QByteArray& line);
  // The process could not be started at all.
  void startFailed(const QString& message);
};

// A child process started with no arguments and pipes on all three standard streams.
// Destroying it never waits: a process still running is killed and reaped later by the event loop.
class ProcessInferenceWorkerTransport : public InferenceWorkerTransport {
  Q_OBJECT
 public:
  explicit ProcessInferenceWorkerTransport(const QString& program, QObject* parent = nullptr);
  ~ProcessInferenceWorkerTransport() override;

  bool writeLine(const QByteArray& line) override;
  void kill() override;
  std::optional<qint64> pid() const override;
  Completion<int> exitCode() const override { return exit_; }

 private:
  // Splits at LF, CR or CRLF; a CRLF split across two reads still ends one line. Reads straight
  // into one buffer and looks for line ends with memchr: replies carry megabytes of tensor text.
  struct LineSplitter {
    QByteArray buffer;     // the unfinished line
    qsizetype scanned = 0;  // bytes of it known to hold no line end
    bool afterCarriageReturn = false;
    template <class Emit>
    void feed(QIODevice& device, Emit emitLine);
  };
  template <class Emit>
  void read(QProcess::ProcessChannel channel, LineSplitter& splitter, Emit emitLine);

  QProcess* process_;
  LineSplitter stdout_;
  LineSplitter stderr_;
  Completion<int> exit_;
};

}  // namespace app
