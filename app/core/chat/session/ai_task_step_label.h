#pragma once

#include <QString>

namespace app {

// The short Chinese label of a tool call's step in the task-progress dock.
QString aiTaskStepLabel(const QString& toolName);

}  // namespace app
