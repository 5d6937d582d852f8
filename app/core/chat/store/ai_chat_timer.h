#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace app {

// One restartable single-shot timer, so that tests can drive the chat's delays by hand.
class AiChatTimer {
 public:
  virtual ~AiChatTimer() = default;
  // Cancels a pending run and schedules `action` after `delay`.
  virtual void restart(std::chrono::milliseconds delay, std::function<void()> action) = 0;
  virtual void cancel() = 0;
};

// The real timer on the engine's event loop.
class QtAiChatTimer final : public AiChatTimer {
 public:
  QtAiChatTimer();
  void restart(std::chrono::milliseconds delay, std::function<void()> action) override;
  void cancel() override;

 private:
  QTimer timer_;
  std::function<void()> action_;
};

}  // namespace app
