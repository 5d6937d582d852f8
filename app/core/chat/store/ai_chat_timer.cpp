#include "app/core/chat/store/ai_chat_timer.h"

namespace app {

QtAiChatTimer::QtAiChatTimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (auto action = std::exchange(action_, nullptr)) action();
  });
}

void QtAiChatTimer::restart(std::chrono::milliseconds delay, std::function<void()> action) {
  action_ = std::move(action);
  timer_.start(delay);
}

void QtAiChatTimer::cancel() {
  timer_.stop();
  action_ = nullptr;
}

}  // namespace app
