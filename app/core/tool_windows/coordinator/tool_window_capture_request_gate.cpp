#include "app/core/tool_windows/coordinator/tool_window_capture_request_gate.h"

namespace app {

bool ToolWindowCaptureRequestGate::tryAcquire(DesktopWindowKind kind) {
  if (requester_) return false;
  requester_ = kind;
  ++acquisitions_;
  return true;
}

bool ToolWindowCaptureRequestGate::release(std::optional<DesktopWindowKind> kind) {
  if (!requester_ || (kind && *kind != *requester_)) return false;
  requester_.reset();
  return true;
}

QCoro::Task<void> ToolWindowCaptureRequestGate::complete(std::function<QCoro::Task<void>()> action) {
  const std::optional<DesktopWindowKind> holder = requester_;
  const std::uint64_t acquisition = acquisitions_;
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // Without a holder at the start there is nothing of ours to free: releasing then would free a
  // requester that got in while the action ran.
  if (holder && acquisition == acquisitions_) release(holder);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace app
