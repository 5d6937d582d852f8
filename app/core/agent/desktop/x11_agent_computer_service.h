#pragma once

#include <QPoint>

#include <memory>
#include <optional>

#include "app/core/agent/desktop/ai_agent_computer_service.h"

namespace platform::system {
class InputSynthesis;
class WindowList;
}  // namespace platform::system

namespace app {

// The desktop through the window manager (EWMH) and XTest. Remembers the window the agent focused
// last: input is refused unless that window is still the active one right before it is sent.
class X11AgentComputerService final : public AiAgentComputerService {
 public:
  X11AgentComputerService();
  ~X11AgentComputerService() override;

  QCoro::Task<AiAgentLaunchOutcome> launch(QString application, QStringList arguments,
                                           std::optional<QString> workingDirectory, bool allowShells) override;
  QCoro::Task<std::vector<AiAgentDesktopWindow>> listWindows() override;
  QCoro::Task<AiAgentFocusOutcome> focus(std::optional<std::int64_t> handle, std::optional<QString> title,
                                         bool exact) override;
  QCoro::Task<AiAgentClickOutcome> click(QString button, int x, int y) override;
  QCoro::Task<AiAgentDragOutcome> drag(int startX, int startY, int endX, int endY, int durationMs) override;
  QCoro::Task<AiAgentTypeOutcome> type(QString text) override;
  QCoro::Task<AiAgentHotkeyOutcome> hotkey(QStringList keys) override;

  // Upper-cased names that are refused: the Windows, Super and Meta keys.
  static bool isBlockedKey(const QString& normalizedKey);

 private:
  std::vector<AiAgentDesktopWindow> windowEntries() const;
  // The refusal when the target window is missing or no longer active; nullopt when input may go.
  std::optional<AiAgentComputerRefusal> targetRefusal() const;
  // Sends `events` with the X server held, only while the focus is in the target and every one of
  // `points` lies in its frame as read in the hold, so neither can change before the events land.
  // Throws targetWindowInactive or pointOutsideTargetWindow; else returns what `events` returned.
  common::Expected<void> sendToTarget(const QList<QPoint>& points, const std::function<common::Expected<void>()>& events);

  // Opened at first use: each opens a connection to the X server and waits for its answer, and a
  // chat window builds this service as it opens.
  platform::system::WindowList& windows() const;
  platform::system::InputSynthesis& input() const;

  mutable std::unique_ptr<platform::system::WindowList> windows_;
  mutable std::unique_ptr<platform::system::InputSynthesis> input_;
  std::optional<std::uint32_t> target_;
};

}  // namespace app
