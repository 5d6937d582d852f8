#pragma once

#include <QString>

#include <stdexcept>

namespace app {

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
