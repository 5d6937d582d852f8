#include "common/cancel_token.h"

#include <map>
#include <mutex>

namespace common {

struct CancelToken::State {
  mutable std::mutex mutex;
  bool cancelled = false;
  QString reason;
  int nextId = 1;
  std::map<int, Callback> callbacks;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel(const QString& reason) {
  std::map<int, Callback> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    state_->reason = reason;
    callbacks.swap(state_->callbacks);
  }
  // Outside the lock: a callback may query or copy the token.
  for (auto& [id, callback] : callbacks) callback(reason);
}

bool CancelToken::isCancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

QString CancelToken::reason() const {
  std::lock_guard lock(state_->mutex);
  return state_->reason;
}

int CancelToken::onCancel(Callback callback) {
  QString reason;
  int id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
    if (!state_->cancelled) {
      state_->callbacks.emplace(id, std::move(callback));
      return id;
    }
    reason = state_->reason;
  }
  callback(reason);
  return id;
}

void CancelToken::removeCallback(int id) {
  std::lock_guard lock(state_->mutex);
  state_->callbacks.erase(id);
}

}  // namespace common
