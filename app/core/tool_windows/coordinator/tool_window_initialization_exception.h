#pragma once

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A group window reported that a stage of its start failed.
class ToolWindowInitializationException : public common::CodedFailure {
 public:
  explicit ToolWindowInitializationException(QString stage)
      : CodedFailure(("ToolWindowInitializationException(" + stage + ")").toStdString(),
                     QStringLiteral("TOOL_WINDOW_INITIALIZATION_FAILED"), stage, nullptr),
        stage_(std::move(stage)) {}
  const QString& stage() const { return stage_; }

 private:
  QString stage_;
};

}  // namespace app
