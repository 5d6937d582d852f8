#pragma once

#include <QStringList>
#include <QtGlobal>

namespace common {

// For tests: the debug lines printed while it lives, in order. One at a time per process.
class LogCapture {
 public:
  LogCapture() : previous_(qInstallMessageHandler(&LogCapture::capture)) { current() = this; }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines;

 private:
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  static void capture(QtMsgType, const QMessageLogContext&, const QString& line) {
    if (current()) current()->lines.append(line);
  }

  QtMessageHandler previous_;
};

}  // namespace common
