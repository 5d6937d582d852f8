#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A tool window's capture request was refused; `reason` is one of the gate's or the reply's.
class ToolWindowCaptureRejected : public std::runtime_error {
 public:
  explicit ToolWindowCaptureRejected(QString reason)
      : std::runtime_error(("ToolWindowCaptureRejected(" + reason + ")").toStdString()), reason_(std::move(reason)) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

}  // namespace app
