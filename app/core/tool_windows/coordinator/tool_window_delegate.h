#pragma once

#include <QString>

#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

// Handles the messages of one kind that no table of the main window names.
class ToolWindowDelegate {
 public:
  virtual ~ToolWindowDelegate() = default;
  virtual QCoro::Task<common::Json> handle(ToolWindowMessage message) = 0;
};

// A group window reported that a stage of its start failed.
class ToolWindowInitializationException : public std::runtime_error {
 public:
  explicit ToolWindowInitializationException(QString stage)
      : std::runtime_error(("ToolWindowInitializationException(" + stage + ")").toStdString()), stage_(std::move(stage)) {}
  const QString& stage() const { return stage_; }

 private:
  QString stage_;
};

}  // namespace app
