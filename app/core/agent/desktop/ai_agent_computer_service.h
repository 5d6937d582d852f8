#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/desktop/ai_agent_computer_types.h"

namespace app {

// The desktop as the agent's windows tools operate it. An operation the desktop refuses throws
// AiAgentComputerRefusal; one that cannot run at all (a program that cannot be started) throws
// AiAgentComputerFailure.
class AiAgentComputerService {
 public:
  virtual ~AiAgentComputerService() = default;

  // Never through a shell; shells, interpreters and terminals with a command only when allowShells.
  virtual QCoro::Task<AiAgentLaunchOutcome> launch(QString application, QStringList arguments,
                                                   std::optional<QString> workingDirectory, bool allowShells) = 0;
  // Top first.
  virtual QCoro::Task<std::vector<AiAgentDesktopWindow>> listWindows() = 0;
  // A handle wins over a title. The focused window becomes the target of later input.
  virtual QCoro::Task<AiAgentFocusOutcome> focus(std::optional<std::int64_t> handle, std::optional<QString> title,
                                                 bool exact) = 0;
  // Input goes only to the target window, and only while it is still the active one.
  virtual QCoro::Task<AiAgentClickOutcome> click(QString button, int x, int y) = 0;
  virtual QCoro::Task<AiAgentDragOutcome> drag(int startX, int startY, int endX, int endY, int durationMs) = 0;
  virtual QCoro::Task<AiAgentTypeOutcome> type(QString text) = 0;
  virtual QCoro::Task<AiAgentHotkeyOutcome> hotkey(QStringList keys) = 0;
};

}  // namespace app
