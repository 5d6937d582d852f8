#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace common {

// Shared cancellation flag. Copies refer to the same state. Callbacks run once, on the thread that
// calls cancel(); one added after cancellation runs immediately.
class CancelToken {
 public:
  using Callback = std::function<void(const QString& reason)>;

  CancelToken();

  // The first call wins: later calls keep the first reason and run no callbacks.
  void cancel(const QString& reason = QString());
  bool isCancelled() const;
  QString reason() const;

  // Returns an id for removeCallback().
  int onCancel(Callback callback);
  void removeCallback(int id);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace common
