#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace app {

// The desktop as the agent's windows tools operate it. Every operation answers with a map
// {"ok", "code", "error", ...} (listWindows with a list); a failure the operation has no code for
// (a program that cannot be started) is thrown.
class AiAgentComputerService {
 public:
  virtual ~AiAgentComputerService() = default;

  // Never through a shell; shells, interpreters and terminals with a command only when allowShells.
  virtual QCoro::Task<common::Json> launch(QString application, QStringList arguments,
                                           std::optional<QString> workingDirectory, bool allowShells) = 0;
  // Window entries {"handle", "title", "processId", "left", "top", "width", "height"}, top first.
  virtual QCoro::Task<common::Json> listWindows() = 0;
  // A handle wins over a title. The focused window becomes the target of later input.
  virtual QCoro::Task<common::Json> focus(std::optional<std::int64_t> handle, std::optional<QString> title,
                                          bool exact) = 0;
  // Input goes only to the target window, and only while it is still the active one.
  virtual QCoro::Task<common::Json> click(QString button, int x, int y) = 0;
  virtual QCoro::Task<common::Json> drag(int startX, int startY, int endX, int endY, int durationMs) = 0;
  virtual QCoro::Task<common::Json> type(QString text) = 0;
  virtual QCoro::Task<common::Json> hotkey(QStringList keys) = 0;
};

}  // namespace app
