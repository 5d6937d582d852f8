#pragma once

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A tool window's capture request was refused; `reason` is one of the gate's or the reply's.
class ToolWindowCaptureRejected : public common::CodedFailure {
 public:
  explicit ToolWindowCaptureRejected(QString reason)
      : CodedFailure(("ToolWindowCaptureRejected(" + reason + ")").toStdString(), QStringLiteral("TOOL_WINDOW_CAPTURE_REJECTED"),
                     reason, nullptr),
        reason_(std::move(reason)) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

}  // namespace app
