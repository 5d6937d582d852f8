#pragma once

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

  QCoro::Task<common::Json> launch(QString application, QStringList arguments, std::optional<QString> workingDirectory,
                                   bool allowShells) override;
  QCoro::Task<common::Json> listWindows() override;
  QCoro::Task<common::Json> focus(std::optional<std::int64_t> handle, std::optional<QString> title,
                                  bool exact) override;
  QCoro::Task<common::Json> click(QString button, int x, int y) override;
  QCoro::Task<common::Json> drag(int startX, int startY, int endX, int endY, int durationMs) override;
  QCoro::Task<common::Json> type(QString text) override;
  QCoro::Task<common::Json> hotkey(QStringList keys) override;

  // Upper-cased names that are refused: the Windows, Super and Meta keys.
  static bool isBlockedKey(const QString& normalizedKey);

 private:
  common::Json windowEntries() const;
  // The refusal when the target window is missing or no longer active; nullopt when input may go.
  std::optional<common::Json> targetRefusal() const;

  std::unique_ptr<platform::system::WindowList> windows_;
  std::unique_ptr<platform::system::InputSynthesis> input_;
  std::optional<std::uint32_t> target_;
};

}  // namespace app
